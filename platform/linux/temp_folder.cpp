#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/own_folder_chain.h"
#include "platform/path_text.h"

namespace brevan::platform {

std::string UserTempFolder(const char* tmpdir, const char* xdgRuntimeDir) {
  std::string folder = "/tmp";
  if (tmpdir && *tmpdir) {
    folder = tmpdir;
  } else if (xdgRuntimeDir && *xdgRuntimeDir) {
    folder = xdgRuntimeDir;
  }
  struct stat st {};
  if (folder.front() != '/' || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  // Where others may rename our working folder away and put theirs in its place, nothing of ours
  // is kept.
  std::string why;
  if (!platform::linux_os::KeepsOurEntries(st, folder, why)) return {};
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string UserTempFolder() {
  return UserTempFolder(std::getenv("TMPDIR"), std::getenv("XDG_RUNTIME_DIR"));
}

bool IsOwnFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(platform::WithoutTrailingSlash(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid();
}

bool ClaimOwnFolder(const std::string& path) {
  // Whether we made it or it was there (or was planted meanwhile), the same check decides.
  if (::mkdir(platform::WithoutTrailingSlash(path).c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  return IsOwnFolder(path);
}

}  // namespace brevan::platform
