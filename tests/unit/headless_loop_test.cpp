// The headless main loop, and the control service thread running against it for real.
#include "platform/headless_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "detection/ctrl_service_thread.h"
#include "tests/support/recording_host.h"
#include "tests/support/scripted_backend.h"

namespace brevan::platform {
namespace {

TEST(HeadlessLoop, WorkFromOtherThreadsRunsOnTheLoopsThread) {
  HeadlessLoop loop;
  const auto mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  bool posted = false;
  std::thread worker([&] {
    loop.RunAndWait([&] { ranOn = std::this_thread::get_id(); });
    // RunAndWait returned, so the task has run.
    EXPECT_EQ(ranOn, mainId);
    loop.Post([&] {
      posted = true;
      loop.Quit();
    });
  });
  loop.Run();
  worker.join();
  EXPECT_TRUE(posted);
}

TEST(HeadlessLoop, TimersRunInTimeOrderDuringAPause) {
  HeadlessLoop loop;
  std::vector<int> order;
  loop.AddTimer(30, [&] { order.push_back(3); });
  loop.AddTimer(10, [&] { order.push_back(1); });
  loop.AddTimer(10, [&] { order.push_back(2); });
  loop.ProcessEventsFor(60);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(HeadlessLoop, ClosingReleasesAWorkerWaitingForTheLoop) {
  HeadlessLoop loop;
  std::atomic<bool> returned{false};
  bool ran = false;
  std::thread worker([&] {
    loop.RunAndWait([&] { ran = true; });
    returned = true;
  });
  // The loop never runs the task; closing it must not leave the worker waiting, whether it is
  // already waiting (most likely after this sleep) or calls only afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  loop.Close();
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(ran);
  loop.RunAndWait([&] { ran = true; });  // on the loop's own thread it still runs in place
  EXPECT_TRUE(ran);
}

// A pause that does not wait, so the thread's passes follow each other at once.
class NoPause : public detection::ServicePause {
 public:
  bool Sleep(std::uint32_t) override { return !woken_; }
  void Wake() override { woken_ = true; }

 private:
  std::atomic<bool> woken_{false};
};

TEST(ControlServiceThread, StepsRunOnTheMainThreadAndShutdownJoins) {
  testing::ScriptedBackend backend;  // no drive answers: scan, then the hide step every pass
  HeadlessLoop loop;
  testing::RecordingHost host;
  detection::DetectShared shared;
  StringList deviceList;
  {
    detection::nyxThreadCtrlService service(true, host, shared, deviceList, loop,
                                            std::make_unique<NoPause>());
    service.Resume();
    while (host.states.size() < 5) loop.ProcessEventsFor(10);
    service.Terminate();
    loop.Close();
    service.WaitFor();
    EXPECT_TRUE(service.Terminated());
  }
  for (auto id : host.threads) EXPECT_EQ(id, std::this_thread::get_id());
  for (auto s : host.states) EXPECT_EQ(s, detection::kResultHidden);
}

}  // namespace
}  // namespace brevan::platform
