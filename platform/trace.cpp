#include "platform/trace.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace brevan::platform {
namespace {

std::mutex observerMutex;
TraceObserver observer;
bool echo = false;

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

// The viewer is looked up for every line: a viewer started later gets the lines from then on.
void SendToViewer(const std::string& line) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const TraceAddress a = ViewerAddress();
  // A viewer that stops reading must not stall the program: drop the line instead.
  (void)::sendto(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&a.addr), a.length);
  ::close(fd);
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

void SetTraceEcho(bool on) {
  echo = on;
}

void SetTraceObserver(TraceObserver o) {
  std::lock_guard lock(observerMutex);
  observer = std::move(o);
}

void SendTrace(const std::string& text) {
  // Stop at an embedded NUL as a C string would, then cut to what one block carries.
  std::string line(text.c_str());
  if (line.size() > kTraceLineMax) line.resize(kTraceLineMax);
  SendToViewer(line);
  if (echo) std::fprintf(stderr, "trace: %s\n", line.c_str());
  std::lock_guard lock(observerMutex);
  if (observer) observer(line);
}

void SendTrace(const char* text) {
  SendTrace(std::string(text ? text : ""));
}

}  // namespace brevan::platform
