#include "platform/linux/own_folder_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool OpenFailed(const std::string& what, std::string& why, bool& missing) {
  missing = errno == ENOENT;
  why = what + ": " + (errno == ELOOP ? std::string("a symbolic link") : std::strerror(errno));
  return false;
}

}  // namespace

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
  where += "/" + name;
  // Non-blocking, so that a FIFO planted there is never waited on.
  FolderFd file(::openat(folder.Get(), name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) return OpenFailed(where, why, missing), -1;
  if (::fstat(file.Get(), &st) != 0) return OpenFailed(where, why, missing), -1;
  if (!S_ISREG(st.st_mode)) {
    why = where + " is not a regular file";
    return -1;
  }
  if (!OursAndClosed(st, where, why)) return -1;
  return file.Release();
}

}  // namespace brevan::platform::linux_os
