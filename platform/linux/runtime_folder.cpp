#include "platform/linux/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/own_folder_chain.h"

namespace brevan::platform::linux_os {

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (path.empty() || path.front() != '/' || ::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string UserRuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && IsPrivateFolder(runtime)) {
    return runtime;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Our folder is checked by its path at each use: where others may rename it away and put theirs
  // in its place, it is not made.
  struct stat st {};
  std::string why;
  if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !KeepsOurEntries(st, base, why)) {
    return {};
  }
  const std::string own = base + "/brevan-inside-" + std::to_string(::geteuid());
  if (IsPrivateFolder(own)) return own;
  // An existing entry is never changed: if somebody else made it, it fails the check again.
  (void)::mkdir(own.c_str(), 0700);
  return IsPrivateFolder(own) ? own : std::string();
}

}  // namespace brevan::platform::linux_os
