// A thread with a pause of its own never processes the main loop's events in its pauses.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/main_loop.h"

namespace brevan::platform {
namespace {

class CountingLoop : public MainLoop {
 public:
  void Post(std::function<void()> task) override { task(); }
  void RunAndWait(std::function<void()> task) override { task(); }
  void ProcessEventsFor(std::uint32_t) override { ++calls; }
  std::atomic<int> calls{0};
};

TEST(ThreadPause, APauseOnAWorkerGoesToItsOwnPauseNotTheMainLoop) {
  CountingLoop loop;
  SetCurrentMainLoop(&loop);
  std::atomic<int> own{0};
  std::thread worker([&] {
    const ThreadPause pause([&](std::uint32_t ms) { own += static_cast<int>(ms); });
    PauseWithEvents(300);
    {
      // An inner pause holds for its lifetime, then the outer one is back.
      const ThreadPause inner([&](std::uint32_t) { own += 1000; });
      PauseWithEvents(1);
    }
    PauseWithEvents(5);
  });
  worker.join();
  EXPECT_EQ(own, 1305);
  EXPECT_EQ(loop.calls, 0);
  // Other threads, and this one, still pause through the main loop.
  PauseWithEvents(1);
  std::thread other([] { PauseWithEvents(1); });
  other.join();
  EXPECT_EQ(loop.calls, 2);
  SetCurrentMainLoop(nullptr);
}

}  // namespace
}  // namespace brevan::platform
