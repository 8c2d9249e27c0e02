/*
 * Reads the version section of the ELF file at `path` (at most kVersionRecordMax bytes), decodes
 * it, traces its "Comments" value and returns true only when that value contains kProgramTag; a
 * missing section or an undecodable record gives false before anything is traced.
 */
#include "app/deploy/check_version_comment.h"

#include "app/deploy/elf_section_reader.h"
#include "app/deploy/version_info.h"
#include "platform/trace.h"

namespace brevan::deploy {

bool CheckVersionComment(const std::string& path) {
  const auto section = ReadElfSection(path, kVersionSectionName, kVersionRecordMax);
  if (!section) return false;
  const auto info = DecodeVersionInfo(*section);
  if (!info) return false;
  const std::string comments = info->Value("Comments");
  platform::SendTrace("Comment: " + comments);
  if (comments.find(kProgramTag) == std::string::npos) return false;
  platform::SendTrace(" \\(^__^)// ..GET IT..");
  return true;
}

}  // namespace brevan::deploy
