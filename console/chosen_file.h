// A file the technician chose in the console's open dialog: the name it is read under, and the
// whole file read with the file helper the console has always used, reported on the memo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/memo.h"

namespace brevan::console {

// ".bin" is appended when neither ".bin" nor ".BIN" occurs anywhere in the name.
std::string WithBinExtension(const std::string& name);

struct ChosenFile {
  std::string path;                      // the name read
  std::unique_ptr<std::uint8_t[]> data;  // null when the file could not be read
  std::size_t length = 0;
};

// Reads the chosen file. The memo gets "File Len : " and the length, or "Cannot read " the path,
// "; " and `otherwise` (what then does not happen).
ChosenFile ReadChosenFile(const std::string& chosenName, platform::Memo* memo,
                          const std::string& otherwise);

// One line on the memo, when there is one.
inline void Say(platform::Memo* memo, const std::string& line) {
  if (memo) memo->AppendLine(line);
}

}  // namespace brevan::console
