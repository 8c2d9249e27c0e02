#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brevan::platform {
namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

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
  const bool written = length == 0 || (data && WriteAll(fd, data, length));
  // A late write error shows up at close.
  const bool closed = ::close(fd) == 0;
  return written && closed ? FileWrite::kDone : FileWrite::kWriteFailed;
}

}  // namespace brevan::platform
