#include "console/file_checksum.h"

#include <cstdio>

#include "console/chosen_file.h"
#include "device/common_function.h"

namespace brevan::console {

FileChecksum ChecksumFile(const std::string& chosenName, platform::Memo* memo) {
  FileChecksum result;
  if (chosenName.empty()) return result;
  ChosenFile file = ReadChosenFile(chosenName, memo, "no checksum was made.");
  result.input = file.path;
  // A name already ending in ".bin" thus gets a second extension; the copy never replaces the
  // file it was made from.
  result.output = result.input + ".BIN";
  if (!file.data) return result;
  const std::size_t length = file.length;
  result.read = true;
  result.fileLength = length;
  if (length < 2) {
    Say(memo,
        "The file is shorter than the two bytes that hold the checksum; no file was "
        "written.");
    return result;
  }
  result.checksum = device::CommonFunction::AppendChecksum(file.data.get(), length);
  // Beside the chosen file: the output name as it is, not in the current directory.
  const device::CommonFunction files;
  if (!files.WriteBinFile(file.data.get(), length, result.output, false)) {
    Say(memo, "Cannot write " + result.output + ".");
    return result;
  }
  result.written = true;
  char line[32];
  std::snprintf(line, sizeof line, "Check Sum::%X", static_cast<unsigned>(result.checksum));
  Say(memo, line);
  return result;
}

}  // namespace brevan::console
