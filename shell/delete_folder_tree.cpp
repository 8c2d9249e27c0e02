#include "shell/delete_folder_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/linux/mount_point.h"
#include "platform/path_text.h"
#include "shell/folder_entries.h"

namespace brevan::shell {
namespace {

// Deeper trees are left partly in place rather than risking the descriptor limit.
constexpr int kMaxDepth = 128;

// A folder without write or search permission for us cannot be emptied; we may grant it to
// ourselves when it is ours (the call fails harmlessly otherwise).
void MakeEnterable(int parentFd, const FolderEntry& entry) {
  if ((entry.info.st_mode & S_IRWXU) != S_IRWXU) {
    (void)!::fchmodat(parentFd, entry.name.c_str(), entry.info.st_mode | S_IRWXU, 0);
  }
}

// Where the walk started: anything on another device or another mount is not entered.
struct StartMount {
  dev_t device;
  std::optional<std::uint64_t> mountId;
};

// A folder mounted inside the tree (a bind mount of a folder of the same file system included)
// belongs to somebody else: its content is never deleted.
bool IsOtherMount(int fd, const StartMount& start) {
  if (const auto id = platform::linux_os::MountIdOf(fd); id && start.mountId) {
    return *id != *start.mountId;
  }
  // Without mount ids, the kernel may still say whether the folder is a mount point; when it
  // says nothing at all, the folder is not entered.
  const auto root = platform::linux_os::IsMountRoot(fd);
  return !root || *root;
}

// Looked at before anything is changed in it, even its mode: a path-only descriptor needs no
// permission on the folder itself.
bool IsOtherMount(int parentFd, const std::string& name, const StartMount& start) {
  const int fd = ::openat(parentFd, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool other = IsOtherMount(fd, start);
  ::close(fd);
  return other;
}

bool EmptyFolder(const OpenFolder& folder, const StartMount& start, int depth) {
  std::vector<FolderEntry> entries;
  if (depth > kMaxDepth || !folder.List(entries)) return false;
  bool allGone = true;
  for (const FolderEntry& entry : entries) {
    if (S_ISDIR(entry.info.st_mode)) {
      // Something mounted inside is not ours to empty.
      if (entry.info.st_dev != start.device || IsOtherMount(folder.fd(), entry.name, start)) {
        allGone = false;
        continue;
      }
      MakeEnterable(folder.fd(), entry);
      const OpenFolder child(folder, entry.name);
      if (child.ok() && IsOtherMount(child.fd(), start)) {
        allGone = false;
        continue;
      }
      const bool emptied = child.ok() && EmptyFolder(child, start, depth + 1);
      allGone =
          emptied && ::unlinkat(folder.fd(), entry.name.c_str(), AT_REMOVEDIR) == 0 && allGone;
    } else {
      // Files, links, FIFOs and sockets alike: unlinking a link removes the link only.
      allGone = ::unlinkat(folder.fd(), entry.name.c_str(), 0) == 0 && allGone;
    }
  }
  return allGone;
}

}  // namespace

bool DeleteFolderTree(const std::string& path) {
  const std::string folder = platform::WithoutTrailingSlash(path);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(folder.c_str(), st.st_mode | S_IRWXU);
  {
    const OpenFolder top(folder);
    if (!top.ok()) return false;
    EmptyFolder(top, {st.st_dev, platform::linux_os::MountIdOf(top.fd())}, 0);
  }
  return ::rmdir(folder.c_str()) == 0;
}

}  // namespace brevan::shell
