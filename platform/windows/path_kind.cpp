/*
 * Classifies a path by its attributes: missing when they cannot be read, other for any reparse
 * point, whether folder or file, and otherwise folder or file.
 */
#include "platform/path_kind.h"

#include <windows.h>

#include "platform/windows/unfollowed_handle.h"

namespace brevan::platform {

PathKind KindOf(const std::string& path) {
  const std::wstring name = windows_os::SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kOther;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kFolder : PathKind::kFile;
}

}  // namespace brevan::platform
