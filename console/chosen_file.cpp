#include "console/chosen_file.h"

#include "device/common_function.h"

namespace brevan::console {

std::string WithBinExtension(const std::string& name) {
  if (name.find(".bin") != std::string::npos || name.find(".BIN") != std::string::npos) {
    return name;
  }
  return name + ".bin";
}

ChosenFile ReadChosenFile(const std::string& chosenName, platform::Memo* memo,
                          const std::string& otherwise) {
  ChosenFile file;
  file.path = WithBinExtension(chosenName);
  // The file helper logs to the trace only, as the console's own utility object always has.
  const device::CommonFunction files;
  file.data = files.ReadBinFile(file.path, file.length);
  if (!file.data) {
    Say(memo, "Cannot read " + file.path + "; " + otherwise);
  } else {
    Say(memo, "File Len : " + std::to_string(file.length));
  }
  return file;
}

}  // namespace brevan::console
