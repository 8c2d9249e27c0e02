#include "platform/linux/own_folder_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace brevan::platform::linux_os {
namespace {

// Closes a descriptor unless it was handed on.
class FolderFd {
 public:
  explicit FolderFd(int fd) : fd_(fd) {}
  ~FolderFd() { Reset(-1); }
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool OursAndClosed(const struct stat& st, const std::string& what, std::string& why) {
  if (st.st_uid != ::geteuid()) {
    why = what + " belongs to user " + std::to_string(st.st_uid);
    return false;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    why = what + " is writable by others";
    return false;
  }
  return true;
}

bool OwnedByRootOrUs(const struct stat& st) {
  return st.st_uid == 0 || st.st_uid == ::geteuid();
}

// A folder on the way to a program we run. `holdsTheFile`: the folder the file is in, where even
// a sticky folder open to others would let them put a file of that name in place first.
bool TrustedFolder(const struct stat& st, bool holdsTheFile, const std::string& what,
                   std::string& why) {
  if (!S_ISDIR(st.st_mode)) {
    why = what + (S_ISLNK(st.st_mode) ? ": a symbolic link" : " is not a folder");
    return false;
  }
  if (holdsTheFile && (st.st_mode & (S_IWGRP | S_IWOTH))) {
    why = what + " is writable by others";
    return false;
  }
  return KeepsOurEntries(st, what, why);
}

bool OpenFailed(const std::string& what, std::string& why, bool& missing) {
  missing = errno == ENOENT;
  why = what + ": " + (errno == ELOOP ? std::string("a symbolic link") : std::strerror(errno));
  return false;
}

}  // namespace

bool KeepsOurEntries(const struct stat& st, const std::string& what, std::string& why) {
  if (!OwnedByRootOrUs(st)) {
    why = what + " belongs to user " + std::to_string(st.st_uid) + ", neither root nor this user";
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
    why = what + " is writable by others and not sticky";
    return false;
  }
  return true;
}

int OpenInOwnFolders(const std::string& base, const std::vector<std::string>& chain,
                     const std::string& name, std::string& why, bool& missing) {
  missing = false;
  FolderFd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return OpenFailed(base, why, missing), -1;
  struct stat st {};
  if (::fstat(folder.Get(), &st) != 0) return OpenFailed(base, why, missing), -1;
  if (st.st_uid != ::geteuid() && !(st.st_mode & S_ISVTX)) {
    why = base + " is neither ours nor sticky";
    return -1;
  }
  std::string where = base;
  for (const std::string& step : chain) {
    where += "/" + step;
    FolderFd next(
        ::openat(folder.Get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) return OpenFailed(where, why, missing), -1;
    if (::fstat(next.Get(), &st) != 0) return OpenFailed(where, why, missing), -1;
    if (!OursAndClosed(st, where, why)) return -1;
    folder.Reset(next.Release());
  }
  return OpenOwnFileAt(folder.Get(), name, where + "/" + name, why, missing);
}

int OpenOwnFileAt(int folderFd, const std::string& name, const std::string& shownAs,
                  std::string& why, bool& missing) {
  missing = false;
  // Non-blocking, so that a FIFO planted there is never waited on.
  FolderFd file(
      ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (file.Get() < 0) return OpenFailed(shownAs, why, missing), -1;
  if (::fstat(file.Get(), &st) != 0) return OpenFailed(shownAs, why, missing), -1;
  if (!S_ISREG(st.st_mode)) {
    why = shownAs + " is not a regular file";
    return -1;
  }
  if (!OursAndClosed(st, shownAs, why)) return -1;
  return file.Release();
}

int OpenTrustedProgram(const std::string& path, std::string& why, bool& missing) {
  missing = false;
  if (path.empty() || path[0] != '/') {
    why = "not an absolute path: " + path;
    return -1;
  }
  std::vector<std::string> steps;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(start, end - start);
    if (!step.empty() && step != ".") steps.push_back(step);
    start = end + 1;
  }
  if (steps.empty()) {
    why = path + " is not a regular file";
    return -1;
  }
  const std::string name = steps.back();
  steps.pop_back();

  // O_PATH: a folder we may pass through but not list is still checked and used; with O_NOFOLLOW
  // a link is opened as itself, so its type says what it is.
  FolderFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return OpenFailed("/", why, missing), -1;
  struct stat st {};
  if (::fstat(folder.Get(), &st) != 0) return OpenFailed("/", why, missing), -1;
  if (!TrustedFolder(st, steps.empty(), "/", why)) return -1;
  std::string where;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    where += "/" + steps[i];
    FolderFd next(::openat(folder.Get(), steps[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) return OpenFailed(where, why, missing), -1;
    if (::fstat(next.Get(), &st) != 0) return OpenFailed(where, why, missing), -1;
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
      // As the system would say on the way to a file: nothing of that name is there.
      missing = true;
      why = where + " is not a folder";
      return -1;
    }
    if (!TrustedFolder(st, i + 1 == steps.size(), where, why)) return -1;
    folder.Reset(next.Release());
  }
  // The file's own faults are told without its path, which the caller names.
  // Non-blocking, so that a FIFO planted there is never waited on.
  FolderFd file(::openat(folder.Get(), name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) return OpenFailed("the file", why, missing), -1;
  if (::fstat(file.Get(), &st) != 0) return OpenFailed("the file", why, missing), -1;
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return -1;
  }
  if (!OwnedByRootOrUs(st)) {
    why = "owned by user " + std::to_string(st.st_uid) + ", neither root nor this user";
    return -1;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    why = "writable by others than its owner";
    return -1;
  }
  return file.Release();
}

}  // namespace brevan::platform::linux_os
