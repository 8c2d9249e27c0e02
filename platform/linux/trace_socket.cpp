#include "platform/linux/trace_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/trace.h"

namespace brevan::platform {
namespace linux_os {
namespace {

struct TraceAddress {
  sockaddr_un addr{};
  socklen_t length = 0;
};

// Abstract namespace: the first byte of the path is NUL, nothing on disk to clean up.
TraceAddress ViewerAddress() {
  const std::string name = TraceSocketName();
  TraceAddress a;
  a.addr.sun_family = AF_UNIX;
  const std::size_t len = std::min(name.size(), sizeof(a.addr.sun_path) - 1);
  std::memcpy(a.addr.sun_path + 1, name.data(), len);
  a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + len);
  return a;
}

}  // namespace

std::string TraceSocketName() {
  if (const char* env = std::getenv("BREVAN_TRACE_SOCKET"); env && *env) return env;
  return "brevan-inside-trace-" + std::to_string(::getuid());
}

int BindTraceViewerSocket() {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const TraceAddress a = ViewerAddress();
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace linux_os

// The viewer is looked up for every line: a viewer started later gets the lines from then on.
void SendLineToViewer(const std::string& line) {
  using linux_os::TraceAddress;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const TraceAddress a = linux_os::ViewerAddress();
  // A viewer that stops reading must not stall the program: drop the line instead.
  (void)::sendto(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&a.addr), a.length);
  ::close(fd);
}

}  // namespace brevan::platform
