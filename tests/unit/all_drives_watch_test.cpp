// The cycle over every drive at once: each drive's states follow its own card, a card taken out
// of one reader leaves another's identification alone, and a reader plugged in while the others
// are busy gets a cycle of its own.
#include "detection/all_drives_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/main_loop.h"
#include "platform/sim/sim_profile.h"
#include "tests/support/drive_event.h"
#include "tests/support/gated_backend.h"

namespace brevan::detection {
namespace {

using platform::sim::FindSimProfile;
using States = std::vector<ResultState>;

// The service pause of a pass, shortened: the cycle's passes follow each other quickly.
class QuickPause : public RealServicePause {
 public:
  bool Sleep(std::uint32_t) override { return RealServicePause::Sleep(20); }
};

// Stands for the main thread's loop: no drive's thread may process its events.
class UntouchedLoop : public platform::MainLoop {
 public:
  UntouchedLoop() { platform::SetCurrentMainLoop(this); }
  ~UntouchedLoop() override { platform::SetCurrentMainLoop(nullptr); }
  void Post(std::function<void()> task) override { task(); }
  void RunAndWait(std::function<void()> task) override { task(); }
  void ProcessEventsFor(std::uint32_t) override { ++calls; }
  std::atomic<int> calls{0};
};

class AllDrivesCycle : public ::testing::Test {
 protected:
  AllDrivesCycle()
      : gate(sim),
        watch([this](const std::string& drive, ResultState state) { Record(drive, state); },
              [] { return std::make_unique<QuickPause>(); }) {}
  // A check that failed may leave a command held: it goes through before the cycles are
  // stopped, so the test ends rather than waits on it.
  ~AllDrivesCycle() override {
    gate.Release();
    watch.Stop();
  }

  void Record(const std::string& drive, ResultState state) {
    {
      std::lock_guard lock(mutex);
      states[drive].push_back(state);
    }
    changed.notify_all();
  }
  // Waits until the drive's states end with `state`; false after a minute.
  bool WaitFor(const std::string& drive, ResultState state) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::minutes(1), [&] {
      const States& s = states[drive];
      return !s.empty() && s.back() == state;
    });
  }
  States StatesOf(const std::string& drive) {
    std::lock_guard lock(mutex);
    return states[drive];
  }
  std::string Add(const std::string& profile) { return sim.AddReader(*FindSimProfile(profile)); }

  UntouchedLoop mainLoop;
  platform::sim::SimBackend sim;
  testing::GatedBackend gate;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, States> states;
  AllDrivesWatch watch;  // last: its cycles end before what they report into
};

TEST_F(AllDrivesCycle, ACardTakenOutOfOneReaderLeavesAnothersIdentificationAlone) {
  const std::string held = Add("brevan");
  const std::string other = Add("qj");
  gate.HoldAt(held, 4);  // in the middle of the knock reads
  EXPECT_EQ(watch.PickUpDrives(), (std::vector<std::string>{held, other}));
  ASSERT_TRUE(gate.WaitUntilHeld());
  ASSERT_TRUE(WaitFor(other, kResultQj));
  sim.RemoveCard(other);
  watch.OnDeviceChange(testing::DriveEvent(other, platform::kDeviceRemoveComplete));
  ASSERT_TRUE(WaitFor(other, kResultHidden));
  EXPECT_TRUE(gate.Holding());
  EXPECT_EQ(StatesOf(held), States{kResultRunning});
  gate.Release();
  ASSERT_TRUE(WaitFor(held, kResultBrevan));
  EXPECT_EQ(StatesOf(held), (States{kResultRunning, kResultBrevan}));
  EXPECT_EQ(StatesOf(other), (States{kResultRunning, kResultQj, kResultHidden}));

  // A new card in the emptied reader is found after the arrival's delay.
  sim.InsertCard(other, *FindSimProfile("brevan-small"));
  watch.OnDeviceChange(testing::DriveEvent(other, platform::kDeviceArrival));
  ASSERT_TRUE(WaitFor(other, kResultBrevan));
  EXPECT_EQ(StatesOf(held), (States{kResultRunning, kResultBrevan}));
  // Every pause of those sequences was the drive thread's own.
  EXPECT_EQ(mainLoop.calls, 0);
}

TEST_F(AllDrivesCycle, AReaderPluggedInWhileTheOthersAreBusyIsPickedUp) {
  const std::string held = Add("brevan");
  gate.HoldAt(held, 4);
  watch.PickUpDrives();
  ASSERT_TRUE(gate.WaitUntilHeld());
  const std::string late = Add("qj");
  watch.OnDeviceChange(testing::DriveEvent(late, platform::kDeviceArrival));
  EXPECT_EQ(watch.Drives(), (std::vector<std::string>{held, late}));
  ASSERT_TRUE(WaitFor(late, kResultQj));
  EXPECT_TRUE(gate.Holding());
  // Listing again adds nothing: each drive has one cycle.
  EXPECT_TRUE(watch.PickUpDrives().empty());
  gate.Release();
  ASSERT_TRUE(WaitFor(held, kResultBrevan));
}

TEST_F(AllDrivesCycle, AStoppedWatchReportsNothingMoreAndPicksUpNothing) {
  const std::string held = Add("brevan");
  gate.HoldAt(held, 4);
  watch.PickUpDrives();
  ASSERT_TRUE(gate.WaitUntilHeld());
  watch.RequestStop();
  // Once the held command is let through, the sequence's pauses are cut short and what it comes
  // to is not reported.
  gate.Release();
  watch.Stop();
  EXPECT_EQ(StatesOf(held), States{kResultRunning});
  Add("qj");
  EXPECT_TRUE(watch.PickUpDrives().empty());
}

}  // namespace
}  // namespace brevan::detection
