/*
 * Writes a whole buffer to a descriptor, retrying after signals and short writes.
 */
#include "platform/linux/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace brevan::platform::linux_os {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write also fails, so the loop cannot spin.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace brevan::platform::linux_os
