// The detection cycle in virtual time: one pass per simulated second, device events on timers.
#include <gtest/gtest.h>

#include "detection/ctrl_service_thread.h"
#include "detection/device_change.h"
#include "platform/sim/sim_scenario.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_fixture.h"

namespace brevan::detection {
namespace {

using namespace detection;
using platform::sim::FindSimProfile;
using States = std::vector<ResultState>;

class Cycle : public testing::SimFixture {
 protected:
  Cycle() : service(true, host, shared, deviceList, loop) {}

  // A reader with the profile, plugged in before the program starts.
  std::string Reader(const std::string& profile) {
    drive = Add(profile);
    return drive;
  }
  // A scenario step at a virtual time, with the device event the system would send.
  void At(std::uint64_t ms, const std::string& script, bool sendEvent = true) {
    auto scenario = platform::sim::ParseSimScenario("0 " + script, nullptr);
    ASSERT_TRUE(scenario);
    const auto step = scenario->steps[0];
    loop.AddTimer(ms, [this, step, sendEvent] {
      const auto event = platform::sim::ApplySimStep(sim, drive, step);
      if (sendEvent) OnDeviceChange(event, shared);
    });
  }
  // One pass of the service loop after its one-second pause.
  void Pass() {
    loop.Advance(nyxThreadCtrlService::kPassMilliseconds);
    service.RunPass();
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) Pass();
  }
  // The states shown since the last call, with the hide step's repeats.
  States Shown() {
    States s = host.states;
    host.states.clear();
    return s;
  }

  testing::RecordingHost host;
  DetectShared shared;
  platform::StringList deviceList;
  nyxThreadCtrlService service;
  std::string drive;
};

TEST_F(Cycle, NoCardAnywhere) {
  Reader("empty");
  Pass();  // scan: nothing
  EXPECT_EQ(shared.detectState, kDetectWatch);
  EXPECT_EQ(service.cardFound(), 0);
  EXPECT_EQ(service.scanResult(), 0);
  Passes(3);  // the hide step runs every second while there is no medium
  EXPECT_EQ(Shown(), (States{kResultHidden, kResultHidden, kResultHidden}));
  EXPECT_EQ(shared.detectState, kDetectWatch);
  EXPECT_EQ(service.pendingResultState(), kResultHidden);
}

TEST_F(Cycle, InsertVerdictRemovalHideAndReinsert) {
  Reader("empty");
  At(1500, "insert brevan");
  Pass();  // 1 s: the scan finds the empty reader only
  EXPECT_EQ(shared.detectState, kDetectWatch);
  Pass();  // 2 s: the arrival at 1.5 s set the delay; this pass takes one
  EXPECT_EQ(shared.detectDelayTicks, 2);
  Passes(2);
  EXPECT_EQ(shared.detectDelayTicks, 0);
  EXPECT_EQ(shared.detectState, kDetectScan);
  Shown();
  Pass();  // scan
  EXPECT_EQ(Shown(), States{kResultRunning});
  EXPECT_EQ(shared.detectState, kDetectIdentify);
  EXPECT_EQ(service.cardFound(), 1);
  Pass();  // identify
  EXPECT_EQ(Shown(), States{kResultBrevan});
  EXPECT_EQ(shared.detectState, kDetectWatch);

  At(loop.Now() + 2500, "remove");
  Passes(2);  // the card is still there
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(service.mediaResult(), 1);
  Pass();  // gone
  EXPECT_EQ(Shown(), States{kResultHidden});
  EXPECT_EQ(service.cardFound(), 0);
  EXPECT_EQ(shared.detectState, kDetectWatch);

  At(loop.Now() + 500, "insert qj");
  Passes(3);  // the delay
  Pass();     // scan
  Pass();     // identify
  EXPECT_EQ(Shown(), (States{kResultRunning, kResultQj}));
}

TEST_F(Cycle, ACardInsertedWithoutAnEventIsFoundByTheWatch) {
  Reader("empty");
  At(1500, "insert brevan", false);
  Pass();  // scan: nothing; watch the empty reader
  Pass();  // watch: medium present but no card was found before: back to scan
  EXPECT_EQ(shared.detectState, kDetectScan);
  Pass();
  Pass();
  EXPECT_EQ(Shown(), (States{kResultRunning, kResultBrevan}));
}

TEST_F(Cycle, TwoArrivalsSetTheDelayTheyDoNotAddUp) {
  Reader("empty");
  At(1500, "insert plain");
  At(2500, "insert brevan");
  Pass();
  Pass();  // 2 s
  Pass();  // 3 s: the second arrival set it back to 3, this pass took one
  EXPECT_EQ(shared.detectDelayTicks, 2);
  Passes(2);
  EXPECT_EQ(shared.detectDelayTicks, 0);
  EXPECT_EQ(shared.detectState, kDetectScan);
}

TEST_F(Cycle, AnArrivalDuringIdentificationIsOverwrittenButItsDelayStays) {
  Reader("brevan");
  Pass();  // scan at 1 s
  // The identify step runs at 2 s and pauses while the card's firmware is asked; an arrival
  // handled in such a pause sets the state to scan, which the thread overwrites afterwards.
  loop.AddTimer(2300, [this] {
    OnDeviceChange({platform::kDeviceArrival, true, 0, drive}, shared);
  });
  Pass();
  EXPECT_EQ(host.LastState(), kResultBrevan);
  EXPECT_EQ(shared.detectState, kDetectWatch);
  EXPECT_EQ(shared.detectDelayTicks, 3);
  sim.ClearCommands();
  Passes(3);
  EXPECT_TRUE(sim.Commands().empty());  // idle passes touch no device
  Pass();                               // then the watch, not a scan
  EXPECT_EQ(service.mediaResult(), 1);
  EXPECT_EQ(shared.detectState, kDetectWatch);
}

TEST_F(Cycle, AnUnknownStateKeepsEveryPassIdle) {
  Reader("brevan");
  shared.SetState(7);
  Passes(3);
  EXPECT_TRUE(sim.Commands().empty());
  EXPECT_TRUE(host.states.empty());
}

TEST_F(Cycle, ADeviceVanishingDuringIdentificationEndsHidden) {
  Reader("vanish");
  Pass();  // scan
  Pass();  // identify: the reader goes away during the knock reads
  EXPECT_EQ(Shown(), (States{kResultRunning, kResultNotBrevan}));
  Pass();  // watch: the drive cannot be opened any more
  EXPECT_EQ(Shown(), States{kResultHidden});
  EXPECT_EQ(host.edAutoDev, "");
  Passes(2);  // and then "No Device" every second, without touching anything
  EXPECT_EQ(Shown(), (States{kResultHidden, kResultHidden}));
}

TEST_F(Cycle, TheDemoScenarioGivesEachVerdictInTurn) {
  Reader("empty");
  for (const auto& step : platform::sim::DemoScenario().steps) {
    loop.AddTimer(step.atMs, [this, step] {
      OnDeviceChange(platform::sim::ApplySimStep(sim, drive, step), shared);
    });
  }
  States changes;
  for (int i = 0; i < 34; ++i) {
    Pass();
    for (ResultState s : Shown()) {
      if (changes.empty() || changes.back() != s) changes.push_back(s);
    }
  }
  EXPECT_EQ(changes,
            (States{kResultRunning, kResultBrevan, kResultHidden, kResultRunning, kResultQj,
                    kResultHidden, kResultRunning, kResultNotBrevan, kResultHidden}));
}

}  // namespace
}  // namespace brevan::detection
