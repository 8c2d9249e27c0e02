/*
 * Reads a regular file whole under the caller's FileReadRules. The path is opened without
 * blocking, and without following a final link when the rules refuse one. The file is then checked
 * by fstat on that same descriptor before ReadByRules pulls the bytes.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bounded_read.h"
#include "platform/linux/fd_io.h"

namespace brevan::platform {
namespace linux_os {

FileRead ReadOpenedFile(int fd, const FileReadRules& rules, std::vector<std::uint8_t>& data,
                        std::string& why) {
  // Clearing data first means a failure never leaves stale bytes in it.
  data.clear();
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    return FileRead::kOpenFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return FileRead::kOpenFailed;
  }
  // The fstat size goes to ReadByRules. The callback retries reads cut short by signals and
  // returns -1, with why set, on any other error.
  return ReadByRules(
      static_cast<std::uint64_t>(st.st_size), rules,
      [&](std::uint8_t* p, std::size_t n) -> long long {
        while (true) {
          const ssize_t got = ::read(fd, p, n);
          if (got >= 0) return got;
          if (errno == EINTR) continue;
          why = std::strerror(errno);
          return -1;
        }
      },
      data, why);
}

}  // namespace linux_os

FileRead ReadWholeFile(const std::string& path, const FileReadRules& rules,
                       std::vector<std::uint8_t>& data, std::string& why) {
  data.clear();
  if (path.empty()) {
    why = "no file named";
    return FileRead::kOpenFailed;
  }
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // With O_NOFOLLOW, open fails when the last path component is a link.
  if (rules.link == FinalLink::kRefuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    why = std::strerror(errno);
    return FileRead::kOpenFailed;
  }
  const FileRead result = linux_os::ReadOpenedFile(fd, rules, data, why);
  ::close(fd);
  return result;
}

}  // namespace brevan::platform
