#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    why = "larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  // Sized by what the file holds, with room for one byte more: a file that grew since it was
  // looked at gets more room, up to one byte past the limit, which tells it is too large.
  data.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t have = 0;
  while (true) {
    if (have == data.size()) {
      if (data.size() > maxBytes) break;
      data.resize(std::min(data.size() * 2, maxBytes + 1));
    }
    const ssize_t n = ::read(file.fd, data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      data.clear();
      return false;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) {
    why = "larger than " + std::to_string(maxBytes) + " bytes";
    data.clear();
    return false;
  }
  data.resize(have);
  return true;
}

}  // namespace brevan::platform
