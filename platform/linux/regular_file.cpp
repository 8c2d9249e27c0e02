#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/bounded_read.h"

namespace brevan::platform {
namespace {

// Closes the descriptor on every path.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& data,
                     std::string& why) {
  data.clear();
  if (path.empty()) {
    why = "no file named";
    return false;
  }
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return false;
  }
  return ReadBounded(
      static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, maxBytes + 1)), maxBytes,
      [&](std::uint8_t* p, std::size_t n) -> long long {
        while (true) {
          const ssize_t got = ::read(file.fd, p, n);
          if (got >= 0) return got;
          if (errno == EINTR) continue;
          why = std::strerror(errno);
          return -1;
        }
      },
      data, why);
}

}  // namespace brevan::platform
