// Appends tagged blocks to a program file, in the format the program reads back at start-up.
#pragma once

#include <string>
#include <string_view>

namespace brevan::tools {

// Pads `file` with zero bytes to the next multiple of 16 and appends one block: the header for
// `tag` and the payload's length, then the contents of `payloadFile`. The tag must be exactly
// 9 printable ASCII characters, and the payload must hold between 1 byte and 4 GiB - 1.
// Returns false with a one-line reason in `error`; the file is then left as it was.
bool AppendBlock(const std::string& file, std::string_view tag, const std::string& payloadFile,
                 std::string& error);

}  // namespace brevan::tools
