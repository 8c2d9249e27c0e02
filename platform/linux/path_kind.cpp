/*
 * Classifies a path by lstat, so a link is reported as kOther, never as what it points to.
 */
#include "platform/path_kind.h"

#include <sys/stat.h>

#include "platform/path_text.h"

namespace brevan::platform {

PathKind KindOf(const std::string& path) {
  struct stat st {};
  // Any lstat failure counts as kMissing, not only absence.
  if (::lstat(platform::WithoutTrailingSlash(path).c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kOther;
}

}  // namespace brevan::platform
