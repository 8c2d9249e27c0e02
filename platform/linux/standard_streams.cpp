#include "platform/linux/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.h"

namespace brevan::platform {

bool OpenClosedStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is this one: the ones below are open by now.
    const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null < 0) return false;
    if (null != stream) {
      // Another thread took the number meanwhile; the stream stays closed.
      ::close(null);
      return false;
    }
  }
  return true;
}

namespace linux_os {

int KeepOffStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int flags = ::fcntl(fd, F_GETFD);
  const int moved = ::fcntl(fd, (flags & FD_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 3);
  // Inheritable, as a standard stream is; it lands on another closed stream's number, if any.
  const int null = moved < 0 ? -1 : ::open("/dev/null", O_RDWR | O_NOCTTY);
  // The stream's number goes to the null device in one step, so no other open can take it in
  // between.
  if (null < 0 || ::dup2(null, fd) < 0) {
    const int error = errno;
    if (null > 2) ::close(null);
    if (moved >= 0) ::close(moved);
    // The device must not stay behind a stream's number.
    ::close(fd);
    errno = error;
    return -1;
  }
  if (null > 2) ::close(null);
  return moved;
}

}  // namespace linux_os
}  // namespace brevan::platform
