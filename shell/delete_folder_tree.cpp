#include "shell/delete_folder_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shell/folder_entries.h"
#include "shell/path_text.h"

namespace brevan::shell {
namespace {

// Deeper trees are left partly in place rather than risking the descriptor limit.
constexpr int kMaxDepth = 128;

// A folder without write or search permission for us cannot be emptied; we may grant it to
// ourselves when it is ours (the call fails harmlessly otherwise).
void MakeEnterable(int parentFd, const FolderEntry& entry) {
  if ((entry.info.st_mode & S_IRWXU) != S_IRWXU) {
    ::fchmodat(parentFd, entry.name.c_str(), entry.info.st_mode | S_IRWXU, 0);
  }
}

bool EmptyFolder(const OpenFolder& folder, dev_t device, int depth) {
  std::vector<FolderEntry> entries;
  if (depth > kMaxDepth || !folder.List(entries)) return false;
  bool allGone = true;
  for (const FolderEntry& entry : entries) {
    if (S_ISDIR(entry.info.st_mode)) {
      // Something mounted inside is not ours to empty.
      if (entry.info.st_dev != device) {
        allGone = false;
        continue;
      }
      MakeEnterable(folder.fd(), entry);
      const OpenFolder child(folder, entry.name);
      const bool emptied = child.ok() && EmptyFolder(child, device, depth + 1);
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
  const std::string folder = WithoutTrailingSlash(path);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(folder.c_str(), st.st_mode | S_IRWXU);
  {
    const OpenFolder top(folder);
    if (!top.ok()) return false;
    EmptyFolder(top, st.st_dev, 0);
  }
  return ::rmdir(folder.c_str()) == 0;
}

}  // namespace brevan::shell
