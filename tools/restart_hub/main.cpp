// restartHub: re-enumerates every USB mass-storage device that is not in use: card readers, and
// also USB sticks and disks none of whose disks is mounted. Takes no arguments; prints one line
// and exits non-zero when it could not do its work.
#include <cstdio>

#include "platform/standard_streams.h"
#include "tools/restart_hub/usb_reenumerate.h"

int main() {
  if (!brevan::platform::OpenClosedStandardStreams()) {
    return static_cast<int>(brevan::tools::ReenumerateResult::kFailed);
  }
  const auto report = brevan::tools::ReenumerateMassStorage();
  std::FILE* out = report.result == brevan::tools::ReenumerateResult::kDone ? stdout : stderr;
  std::fprintf(out, "%s\n", report.message.c_str());
  return static_cast<int>(report.result);
}
