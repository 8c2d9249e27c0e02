// The thread under the control service thread and the console worker.
#include "platform/polling_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace brevan::platform {
namespace {

// A pause that never waits and never says it was woken: only the request to end stops a poll.
class DeafPause : public InterruptiblePause {
 public:
  explicit DeafPause(std::atomic<int>& wakes) : wakes_(wakes) {}
  bool Sleep(std::uint32_t) override { return true; }
  void Wake() override { ++wakes_; }

 private:
  std::atomic<int>& wakes_;
};

TEST(PollingThread, TheBodyPollsUntilAskedToEndAndIsWaitedFor) {
  std::atomic<int> wakes{0};
  std::atomic<int> polls{0};
  std::atomic<bool> returned{false};
  std::atomic<bool> giveUp{false};
  std::atomic<bool> stillPolling{false};
  PollingThread thread(std::make_unique<DeafPause>(wakes));
  thread.Resume([&] {
    while (thread.Poll(100)) {
      ++polls;
      // Only so that the test ends should a poll never see the request: it must not.
      if (giveUp) {
        stillPolling = thread.Poll(0);
        break;
      }
    }
    returned = true;
  });
  while (polls < 3) std::this_thread::yield();
  thread.Terminate();
  EXPECT_EQ(wakes, 1);  // the wait in progress is cut short
  EXPECT_FALSE(thread.Poll(100));
  giveUp = true;
  thread.WaitFor();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(stillPolling);
  EXPECT_TRUE(thread.Terminated());
}

TEST(PollingThread, ARequestToEndCutsARealWaitShort) {
  PollingThread thread;  // the steady clock
  std::atomic<bool> polled{false};
  // An hour between polls: the test ends only because the request ends the wait.
  thread.Resume([&] { polled = thread.Poll(3600u * 1000); });
  thread.Terminate();
  thread.WaitFor();
  EXPECT_FALSE(polled);
}

TEST(PollingThread, NeverStartsAfterARequestToEndNorTwice) {
  std::atomic<int> runs{0};
  {
    PollingThread thread;
    thread.Terminate();
    thread.Resume([&] { ++runs; });
    thread.WaitFor();
  }
  EXPECT_EQ(runs, 0);
  {
    PollingThread thread;
    thread.Resume([&] {
      ++runs;
      thread.WaitFor();  // from the body itself: returns at once rather than waiting for itself
    });
    thread.Resume([&] { ++runs; });
    thread.WaitFor();
  }  // the destructor asks and waits again: nothing left to do
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace brevan::platform
