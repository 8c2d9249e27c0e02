#include "shell/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/path_text.h"

namespace brevan::shell {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

OpenFolder::OpenFolder(const std::string& path)
    : fd_(::open(platform::WithoutTrailingSlash(path).c_str(), kFolderFlags)) {}

OpenFolder::OpenFolder(const OpenFolder& parent, const std::string& name)
    : fd_(parent.ok() ? ::openat(parent.fd(), name.c_str(), kFolderFlags) : -1) {}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool OpenFolder::List(std::vector<FolderEntry>& entries) const {
  entries.clear();
  if (fd_ < 0) return false;
  // The stream takes its own descriptor so that ours stays usable afterwards.
  const int copy = ::dup(fd_);
  if (copy < 0) return false;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return false;
  }
  ::rewinddir(dir);
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry{name, {}};
    // An entry removed meanwhile is simply left out.
    if (::fstatat(fd_, name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace brevan::shell
