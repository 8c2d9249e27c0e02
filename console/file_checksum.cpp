#include "console/file_checksum.h"

#include <cstdio>

#include "console/data_setup.h"
#include "device/common_function.h"

namespace brevan::console {
namespace {

void Say(platform::Memo* memo, const std::string& line) {
  if (memo) memo->AppendLine(line);
}

}  // namespace

FileChecksum ChecksumFile(const std::string& chosenName, platform::Memo* memo) {
  FileChecksum result;
  if (chosenName.empty()) return result;
  result.input = WithBinExtension(chosenName);
  // A name already ending in ".bin" thus gets a second extension; the copy never replaces the
  // file it was made from.
  result.output = result.input + ".BIN";
  // The file helpers log to the trace only, as the console's own utility object always has.
  const device::CommonFunction files;
  std::size_t length = 0;
  std::unique_ptr<std::uint8_t[]> data = files.ReadBinFile(result.input, length);
  if (!data) {
    Say(memo, "Cannot read " + result.input + "; no checksum was made.");
    return result;
  }
  result.read = true;
  result.fileLength = length;
  Say(memo, "File Len : " + std::to_string(length));
  if (length < 2) {
    Say(memo,
        "The file is shorter than the two bytes that hold the checksum; no file was "
        "written.");
    return result;
  }
  result.checksum = device::CommonFunction::AppendChecksum(data.get(), length);
  // Beside the chosen file: the output name as it is, not in the current directory.
  if (!files.WriteBinFile(data.get(), length, result.output, false)) {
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
