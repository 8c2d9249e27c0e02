#include "platform/linux/folder_at.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/fd_io.h"
#include "platform/linux/mount_point.h"
#include "platform/linux/own_folder_chain.h"

namespace brevan::platform::linux_os {
namespace {

constexpr int kFolderFlags = kFolderOpenFlags;

// Deeper trees are left partly in place rather than risking the descriptor limit.
constexpr int kMaxDepth = 128;

// Owns one descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = Release();
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The mount a walk starts on: anything on another device or another mount is not entered.
struct StartMount {
  dev_t device;
  std::optional<std::uint64_t> mountId;
};

bool MountOf(int folderFd, StartMount& start) {
  struct stat st {};
  if (::fstat(folderFd, &st) != 0) return false;
  start = {st.st_dev, MountIdOf(folderFd)};
  return true;
}

// A folder mounted inside the tree (a bind mount of a folder of the same file system included)
// belongs to somebody else: it is never entered.
bool IsOtherMount(int fd, const StartMount& start) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != start.device) return true;
  if (const auto id = MountIdOf(fd); id && start.mountId) return *id != *start.mountId;
  // Without mount ids, the kernel may still say whether the folder is a mount point; when it
  // says nothing at all, the folder is not entered.
  const auto root = IsMountRoot(fd);
  return !root || *root;
}

// Looked at before anything is changed in it, even its mode: a path-only descriptor needs no
// permission on the folder itself.
bool IsOtherMount(int parentFd, const std::string& name, const StartMount& start) {
  const Fd fd(::openat(parentFd, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  return !fd.ok() || IsOtherMount(fd.get(), start);
}

// A folder without write or search permission for us cannot be emptied; we may grant it to
// ourselves when it is ours (the call fails harmlessly otherwise, and never acts on a link).
void MakeEnterable(int parentFd, const std::string& name, mode_t mode) {
  if ((mode & S_IRWXU) != S_IRWXU) {
    (void)!::fchmodat(parentFd, name.c_str(), (mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
  }
}

bool EmptyFolder(int folderFd, const StartMount& start, int depth);

// Removes the folder `name` (described by `info`) of the open folder with its content.
bool RemoveFolder(int parentFd, const std::string& name, const struct stat& info,
                  const StartMount& start, int depth) {
  // Something mounted inside is not ours to empty.
  if (info.st_dev != start.device || IsOtherMount(parentFd, name, start)) return false;
  MakeEnterable(parentFd, name, info.st_mode);
  const Fd child(::openat(parentFd, name.c_str(), kFolderFlags));
  if (!child.ok() || IsOtherMount(child.get(), start)) return false;
  return EmptyFolder(child.get(), start, depth + 1) &&
         ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool EmptyFolder(int folderFd, const StartMount& start, int depth) {
  std::vector<EntryAt> entries;
  if (depth > kMaxDepth || !ListAt(folderFd, entries)) return false;
  bool allGone = true;
  for (const EntryAt& entry : entries) {
    if (S_ISDIR(entry.info.st_mode)) {
      allGone = RemoveFolder(folderFd, entry.name, entry.info, start, depth) && allGone;
    } else {
      // Files, links, FIFOs and sockets alike: unlinking a link removes the link only.
      allGone = ::unlinkat(folderFd, entry.name.c_str(), 0) == 0 && allGone;
    }
  }
  return allGone;
}

FolderClaim Refuse(FolderClaim claim, const std::string& what, std::string& why) {
  why = what;
  return claim;
}

}  // namespace

bool ListAt(int folderFd, std::vector<EntryAt>& entries) {
  entries.clear();
  // The stream takes its own descriptor so that ours stays usable afterwards.
  const int copy = ::dup(folderFd);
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
    EntryAt entry{name, {}};
    // An entry removed meanwhile is simply left out.
    if (::fstatat(folderFd, name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const EntryAt& a, const EntryAt& b) { return a.name < b.name; });
  return true;
}

int OpenCheckedBaseFolder(const std::string& path, std::string& why) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0) {
    why = path + ": " + std::strerror(errno);
    return -1;
  }
  if (!KeepsOurEntries(st, path, why)) return -1;
  return fd.Release();
}

bool RemoveTreeAt(int parentFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;
  StartMount start{};
  if (!MountOf(parentFd, start)) return false;
  return RemoveFolder(parentFd, name, st, start, 0);
}

bool RemoveTree(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string parent =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
  const Fd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd.ok()) return errno == ENOENT;
  return RemoveTreeAt(parentFd.get(), name);
}

FolderClaim RebuildFolderAt(int parentFd, const std::string& name, int& fd, std::string& why) {
  fd = -1;
  struct stat st {};
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return Refuse(FolderClaim::kForeign, name + ": a symbolic link", why);
    if (!S_ISDIR(st.st_mode)) return Refuse(FolderClaim::kForeign, name + " is not a folder", why);
    if (st.st_uid != ::geteuid()) {
      return Refuse(FolderClaim::kForeign, name + " belongs to user " + std::to_string(st.st_uid),
                    why);
    }
    // A copy still running from here may keep parts of it; what stays is reused.
    RemoveTreeAt(parentFd, name);
  } else if (errno != ENOENT) {
    return Refuse(FolderClaim::kFailed, name + ": " + std::strerror(errno), why);
  }
  if (::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return Refuse(FolderClaim::kFailed, name + ": " + std::strerror(errno), why);
  }
  // Whether we made it or it was there (or was planted meanwhile), the checks on the descriptor
  // we keep decide.
  Fd child(::openat(parentFd, name.c_str(), kFolderFlags));
  if (!child.ok()) {
    const bool planted = errno == ELOOP || errno == ENOTDIR;
    return Refuse(planted ? FolderClaim::kForeign : FolderClaim::kFailed,
                  name + ": " + (errno == ELOOP ? "a symbolic link" : std::strerror(errno)), why);
  }
  StartMount parent{};
  if (::fstat(child.get(), &st) != 0 || !MountOf(parentFd, parent)) {
    return Refuse(FolderClaim::kFailed, name + ": " + std::strerror(errno), why);
  }
  if (st.st_uid != ::geteuid()) {
    return Refuse(FolderClaim::kForeign, name + " belongs to user " + std::to_string(st.st_uid),
                  why);
  }
  if (IsOtherMount(child.get(), parent)) {
    return Refuse(FolderClaim::kForeign, name + " is a mount point", why);
  }
  // A folder of ours left over with a wider mode is closed again.
  if ((st.st_mode & 07777) != 0700 && ::fchmod(child.get(), 0700) != 0) {
    return Refuse(FolderClaim::kFailed, name + ": " + std::strerror(errno), why);
  }
  fd = child.Release();
  return FolderClaim::kReady;
}

bool IsFileAt(int folderFd, const std::string& name) {
  struct stat st {};
  return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::uint8_t>> ReadFileAt(int folderFd, const std::string& name) {
  // O_NONBLOCK: a FIFO planted under the expected name must not hang the open.
  const Fd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::string why;
  if (ReadOpenedFile(fd.get(), {kMaxWholeFileSize, FileLength::kAsStated, FinalLink::kRefuse}, data,
                     why) != FileRead::kDone) {
    return std::nullopt;
  }
  return data;
}

bool WriteFileAt(int folderFd, const std::string& name, std::span<const std::uint8_t> data,
                 mode_t mode) {
  Fd fd(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                 mode));
  if (!fd.ok()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // An existing file keeps its old mode through O_CREAT; set it explicitly.
  if (::fchmod(fd.get(), mode) != 0) return false;
  const bool written = WriteAll(fd.get(), data.data(), data.size());
  return fd.Close() && written;
}

bool CreateFileAt(int folderFd, const std::string& name, std::span<const std::uint8_t> data,
                  mode_t mode) {
  Fd fd(
      ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.ok()) return false;
  const bool written =
      ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), data.data(), data.size());
  if (fd.Close() && written) return true;
  ::unlinkat(folderFd, name.c_str(), 0);
  return false;
}

}  // namespace brevan::platform::linux_os
