#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/fd_io.h"

namespace brevan::platform {

FileWrite WriteFileNoFollow(const std::string& path, const std::uint8_t* data, std::size_t length) {
  // No O_TRUNC: an existing file is only emptied once it has passed the checks below.
  // O_NONBLOCK: a FIFO planted under the name must not hang the open.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return FileWrite::kOpenFailed;
  struct stat st {};
  const bool ours =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
  if (!ours || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return FileWrite::kOpenFailed;
  }
  const bool written = length == 0 || (data && linux_os::WriteAll(fd, data, length));
  // A file cut off (a full disk, a quota) is removed rather than left looking like a whole one;
  // only while the name still holds the file this descriptor wrote.
  const auto removeIfStillOurs = [&] {
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino) {
      ::unlink(path.c_str());
    }
  };
  if (!written) {
    removeIfStillOurs();
    ::close(fd);
    return FileWrite::kWriteFailed;
  }
  // A late write error shows up at close.
  if (::close(fd) != 0) {
    removeIfStillOurs();
    return FileWrite::kWriteFailed;
  }
  return FileWrite::kDone;
}

}  // namespace brevan::platform
