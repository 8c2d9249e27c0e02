#include "platform/linux/trace_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/linux/runtime_folder.h"
#include "platform/trace.h"

namespace brevan::platform {
namespace linux_os {
namespace {

constexpr const char* kDefaultSocketName = "brevan-inside-trace";

std::optional<sockaddr_un> ViewerAddress() {
  const std::string path = TraceSocketPath();
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) return std::nullopt;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

int BindAt(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// A socket file nobody receives on: its viewer ended without removing it.
bool IsDeadSocket(const sockaddr_un& addr) {
  struct stat st {};
  if (::lstat(addr.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool dead = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
                    errno == ECONNREFUSED;
  ::close(probe);
  return dead;
}

}  // namespace

std::string TraceSocketPath() {
  std::string name = kDefaultSocketName;
  if (const char* env = std::getenv("BREVAN_TRACE_SOCKET");
      env && *env && std::strchr(env, '/') == nullptr) {
    name = env;
  }
  const std::string folder = UserRuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + name;
}

int BindTraceViewerSocket() {
  const auto addr = ViewerAddress();
  if (!addr) {
    errno = EACCES;
    return -1;
  }
  int fd = BindAt(*addr);
  if (fd < 0 && errno == EADDRINUSE && IsDeadSocket(*addr)) {
    ::unlink(addr->sun_path);
    fd = BindAt(*addr);
  }
  return fd;
}

}  // namespace linux_os

// The viewer is looked up for every line: a viewer started later gets the lines from then on.
void SendLineToViewer(const std::string& line) {
  const auto addr = linux_os::ViewerAddress();
  if (!addr) return;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // A viewer that stops reading must not stall the program: drop the line instead.
  (void)::sendto(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
  ::close(fd);
}

}  // namespace brevan::platform
