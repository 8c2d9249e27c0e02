#include "platform/main_loop.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace brevan::platform {
namespace {
std::atomic<MainLoop*> installed{nullptr};
}

MainLoop* CurrentMainLoop() {
  return installed.load();
}
void SetCurrentMainLoop(MainLoop* loop) {
  installed.store(loop);
}

void PauseWithEvents(std::uint32_t milliseconds) {
  if (MainLoop* loop = installed.load()) {
    loop->ProcessEventsFor(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace brevan::platform
