// Text from a device, a file or the system made safe for a terminal: control characters and
// bytes that are not UTF-8 are shown as \xNN, so they can neither move the cursor nor switch
// the terminal's modes.
#pragma once

#include <string>
#include <string_view>

namespace brevan::cli {

std::string PrintableUtf8(std::string_view text);

}  // namespace brevan::cli
