// brevan-trace-viewer (Linux): prints every trace line the program sends, with a timestamp.
// The program looks the viewer up for each line, so it can be started and stopped at any time.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/linux/trace_socket.h"
#include "platform/standard_streams.h"
#include "tools/trace_viewer/print_line.h"

namespace {

// The signal handler sets this flag and the receive loop polls it; volatile sig_atomic_t is the
// type a handler may write to.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) {
  stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
  // This runs before the socket is opened, so a closed descriptor 0–2 cannot end up being the
  // socket.
  if (!brevan::platform::OpenClosedStandardStreams()) return 1;
  // -1 means no arguments were given and the viewer goes on to listen; any other value is the exit
  // status.
  if (const int end = brevan::tools::CheckViewerArguments(argc, argv, "SIGINT or SIGTERM");
      end >= 0) {
    return end;
  }
  const std::string path = brevan::platform::linux_os::TraceSocketPath();
  if (path.empty()) {
    std::fprintf(stderr,
                 "brevan-trace-viewer: no private runtime folder (XDG_RUNTIME_DIR or "
                 "$TMPDIR/brevan-inside-UID must be a folder of this user, mode 0700)\n");
    return 1;
  }
  const int fd = brevan::platform::linux_os::BindTraceViewerSocket();
  if (fd < 0) {
    std::fprintf(stderr, "brevan-trace-viewer: cannot listen on %s: %s%s\n", path.c_str(),
                 std::strerror(errno), errno == EADDRINUSE ? " (is another viewer running?)" : "");
    return 1;
  }
  // No SA_RESTART flag is set, so a signal interrupts the blocking recv with EINTR. The loop then
  // rechecks stopRequested instead of waiting for another trace line.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  std::fprintf(stderr, "brevan-trace-viewer: listening on %s\n", path.c_str());
  char buffer[512];
  while (!stopRequested) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      // After EINTR the loop condition decides: it ends when a stop was requested and otherwise
      // receives again.
      if (errno == EINTR) continue;
      std::fprintf(stderr, "brevan-trace-viewer: %s\n", std::strerror(errno));
      break;
    }
    brevan::tools::PrintTraceLine(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}
