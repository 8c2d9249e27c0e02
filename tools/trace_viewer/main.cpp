// brevan-trace-viewer: prints every trace line the program sends, with a timestamp.
// The program looks the viewer up for each line, so it can be started and stopped at any time.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/linux/trace_socket.h"
#include "platform/printable_text.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) {
  stopRequested = 1;
}

void PrintLine(const char* text, std::size_t length) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  // Anybody with access to the socket could send escape sequences: show them, never obey them.
  const std::string line = brevan::platform::PrintableText(std::string_view(text, length));
  std::printf("%s.%03d  %s\n", stamp, static_cast<int>(ms), line.c_str());
  std::fflush(stdout);
}

}  // namespace

constexpr char kUsage[] =
    "usage: brevan-trace-viewer\n"
    "Prints every trace line of brevan-inside and brevan-inside-cli with a timestamp, until\n"
    "SIGINT or SIGTERM. Control characters are shown as \\xNN.\n";

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string arg = argv[1];
    const bool help = argc == 2 && (arg == "--help" || arg == "-h");
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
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
  struct sigaction action {};
  action.sa_handler = OnSignal;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  std::fprintf(stderr, "brevan-trace-viewer: listening on %s\n", path.c_str());
  char buffer[512];
  while (!stopRequested) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "brevan-trace-viewer: %s\n", std::strerror(errno));
      break;
    }
    PrintLine(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}
