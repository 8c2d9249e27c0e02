/*
 * PrintTraceLine stamps each received line with the local time to the millisecond and shows
 * control characters in escaped form. CheckViewerArguments handles the only command line both
 * viewers accept and tells the caller whether to go on.
 */
#include "tools/trace_viewer/print_line.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/local_time.h"
#include "platform/printable_text.h"
#include "shell/version_text.h"

namespace brevan::tools {

void PrintTraceLine(std::string_view text) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Only the sub-second part is kept: 1234567 ms since the epoch gives 567, printed as ".567".
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = platform::LocalTime(seconds);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  const std::string line = platform::PrintableAscii(text);
  std::printf("%s.%03d  %s\n", stamp, static_cast<int>(ms), line.c_str());
  // The output is flushed after every line so that a pipe or file sees each trace line as it
  // arrives.
  std::fflush(stdout);
}

int CheckViewerArguments(int argc, char** argv, const char* stopHow) {
  // -1 tells the caller to start listening.
  if (argc <= 1) return -1;
  const std::string arg = argv[1];
  if (argc == 2 && arg == "--version") {
    std::printf("%s\n",
                shell::VersionText("brevan-trace-viewer", "shows the trace lines of both programs")
                    .c_str());
    return 0;
  }
  // Help and version are recognised only as the sole argument. Any other argument, or more than
  // one, prints the usage on standard error and returns 2.
  const bool help = argc == 2 && (arg == "--help" || arg == "-h");
  std::fprintf(help ? stdout : stderr,
               "usage: brevan-trace-viewer [--help | --version]\n"
               "Prints every trace line of brevan-inside and brevan-inside-cli with a timestamp, "
               "until\n%s. Control characters are shown as \\xNN.\n",
               stopHow);
  return help ? 0 : 2;
}

}  // namespace brevan::tools
