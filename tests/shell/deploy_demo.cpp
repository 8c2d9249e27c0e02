// A small program packaged like the desktop program (version record, embedded chime and
// restartHub). It runs the start-up copy step and appends one line about what happened to the
// file named by BREVAN_DEPLOY_DEMO_REPORT, so a test can follow the first start and its copy.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "shell/prepare_temp_copy.h"

int main(int argc, char** argv) {
  using namespace brevan::shell;
  bool endRequested = false;
  const auto result =
      PrepareTempCopy({brevan::platform::CurrentProgramPath(argv[0]),
                       {argv + 1, argv + argc},
                       [&] { endRequested = true; },
                       [](const std::string& text, const std::string& caption) {
                         std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
                       },
                       {}});
  std::string line = "outcome=" + std::to_string(static_cast<int>(result.outcome)) +
                     " end=" + (endRequested ? "1" : "0") +
                     " exe=" + brevan::platform::CurrentProgramPath(argv[0]) + " args=";
  for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? "," : "") + argv[i];
  if (const char* report = std::getenv("BREVAN_DEPLOY_DEMO_REPORT")) {
    if (std::FILE* f = std::fopen(report, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
  return 0;
}
