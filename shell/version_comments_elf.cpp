// Linux: the record lives in the program file's own ELF section.
#include "platform/elf_section.h"
#include "shell/version_comments.h"
#include "shell/version_info.h"

namespace brevan::shell {

std::optional<std::string> ReadVersionComments(const std::string& path) {
  const auto section = platform::ReadElfSection(path, kVersionSectionName, kVersionRecordMax);
  if (!section) return std::nullopt;
  const auto info = DecodeVersionInfo(*section);
  if (!info) return std::nullopt;
  return info->Value("Comments");
}

}  // namespace brevan::shell
