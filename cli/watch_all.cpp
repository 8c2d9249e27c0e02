// `watch --all`: a detection cycle for every removable drive at once.
#include <functional>
#include <memory>
#include <mutex>

#include "cli/all_drives_commands.h"
#include "cli/watch_loop.h"
#include "detection/all_drives_watch.h"

namespace brevan::cli {
namespace {

// Readers plugged in are picked up by their arrival event; this catches one whose event did not
// reach us (no udev monitor), at the pace of a pass of the cycle.
constexpr std::uint32_t kListMilliseconds = 1000;

}  // namespace

void RunWatchAll(CliContext& ctx, double forSeconds) {
  std::unique_ptr<detection::AllDrivesWatch> watch;
  RunWatchLoop(
      ctx, forSeconds,
      [&watch](const platform::DeviceEvent& event) {
        if (watch) watch->OnDeviceChange(event);
      },
      [&](platform::HeadlessLoop& loop) {
        std::mutex outputLock;
        watch = std::make_unique<detection::AllDrivesWatch>(
            [&ctx, &loop, &outputLock](const std::string& drive, detection::ResultState state) {
              // A stop cuts the sequence's pauses short; a verdict reached that way is not
              // reported.
              if (loop.QuitRequested()) return;
              std::lock_guard lock(outputLock);
              const std::string time = Timestamp();
              const char* verdict = detection::ResultStateName(state);
              ctx.Emit({{"drive", drive}, {"time", time}, {"state", state}, {"verdict", verdict}},
                       drive + "  " + time + "  " + verdict + "\n");
            });
        watch->PickUpDrives();
        std::function<void()> relist = [&] {
          watch->PickUpDrives();
          loop.AddTimer(kListMilliseconds, relist);
        };
        loop.AddTimer(kListMilliseconds, relist);
        loop.Run();
        // Every cycle winds down before the output and the loop they use go away.
        watch->Stop();
        loop.Close();
        watch.reset();
      });
}

}  // namespace brevan::cli
