// The one detection cycle object: what it tells its listeners at each step, in virtual time, and
// that the steps and the listeners run on the main loop's thread while the service thread waits.
#include "detection/detection_cycle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "detection/inside_detection.h"
#include "platform/headless_loop.h"
#include "platform/sim/sim_scenario.h"
#include "tests/support/recording_host.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/sim_fixture.h"

namespace brevan::detection {
namespace {

// Holds the service thread in its first pause until it is told to end, so the test runs the
// passes itself in virtual time.
class HeldPause : public RealServicePause {
 public:
  bool Sleep(std::uint32_t) override { return RealServicePause::Sleep(24u * 3600 * 1000); }
};

// A change in a few words: "state 2 running new scan sdb No Media" or "fields 1 identify".
std::string Words(const CycleChange& c) {
  if (c.kind == CycleChange::Kind::kFields) {
    return "fields " + std::to_string(c.state) + " " + CycleStepName(c.reason);
  }
  return "state " + std::to_string(c.state) + (c.newState ? " new " : " again ") +
         CycleStepName(c.reason) + " " + c.drive + " " + c.capacityText;
}

class CycleObject : public testing::SimFixture {
 protected:
  CycleObject() : cycle(host, loop, std::make_unique<HeldPause>()) {
    cycle.Subscribe([this](const CycleChange& c) { heard.push_back(Words(c)); });
  }
  void Pass() {
    loop.Advance(nyxThreadCtrlService::kPassMilliseconds);
    cycle.Service()->RunPass();
  }
  std::vector<std::string> Heard() {
    std::vector<std::string> out;
    out.swap(heard);
    return out;
  }

  testing::RecordingHost host;
  DetectionCycle cycle;
  std::vector<std::string> heard;
};

TEST_F(CycleObject, EachStepReachesTheListenersAsAPlainValue) {
  const std::string drive = Add("brevan");
  cycle.Start();
  Pass();  // scan
  EXPECT_EQ(Heard(),
            (std::vector<std::string>{"state 2 new scan " + drive + " ", "fields 2 scan"}));
  EXPECT_EQ(cycle.Shared().detectState, kDetectIdentify);
  EXPECT_EQ(cycle.DeviceList().Count(), 1u);
  Pass();  // identify
  const std::string capacity = host.edAutoCap;
  EXPECT_FALSE(capacity.empty());
  EXPECT_EQ(Heard(), (std::vector<std::string>{"state 1 new identify " + drive + " " + capacity,
                                               "fields 1 identify"}));
  Pass();  // watch: the card is there
  EXPECT_EQ(Heard(), std::vector<std::string>{"fields 1 watch"});

  auto scenario = platform::sim::ParseSimScenario("0 remove", nullptr);
  ASSERT_TRUE(scenario);
  platform::sim::ApplySimStep(sim, drive, scenario->steps[0]);
  Pass();  // watch: gone, so the hide step
  Pass();  // and again a second later
  EXPECT_EQ(Heard(), (std::vector<std::string>{
                         "fields 1 watch", "state 255 new hide " + drive + " No Media",
                         "fields 255 watch", "state 255 again hide " + drive + " No Media"}));
  EXPECT_EQ(cycle.State(), kResultHidden);
  // While the cycle lives, the host's own call is the cycle's.
  EXPECT_TRUE(host.states.empty());
}

TEST_F(CycleObject, AnIdentificationOutsideTheStepsHasNoStepAndEveryListenerHearsIt) {
  const std::string drive = Add("qj");
  std::vector<ResultState> second;
  cycle.Subscribe([&](const CycleChange& c) {
    // The listeners are called in the order added: the first has already heard this one.
    ASSERT_FALSE(heard.empty());
    if (c.kind == CycleChange::Kind::kResultState) second.push_back(c.state);
  });
  cycle.Start();
  Pass();  // the scan's step is over before the technician's own identification
  Heard();
  second.clear();
  GetBrevanInsideTag(host, drive);
  EXPECT_EQ(Heard(),
            std::vector<std::string>{"state 3 new  " + host.edAutoDev + " " + host.edAutoCap});
  EXPECT_EQ(second, std::vector<ResultState>{kResultQj});
  EXPECT_EQ(cycle.State(), kResultQj);
  // An invalid value is passed on but changes nothing.
  host.ShowResultState(7);
  EXPECT_EQ(Heard().at(0).substr(0, 13), "state 7 again");
  EXPECT_EQ(cycle.State(), kResultQj);
}

TEST(DetectionCycleLifetime, StartsOnceNeverAfterAStopAndGivesTheHostItsCallsBack) {
  testing::ScriptedBackend backend;
  testing::RecordingHost host;
  platform::HeadlessLoop loop;
  {
    DetectionCycle cycle(host, loop, std::make_unique<HeldPause>());
    EXPECT_FALSE(cycle.Started());
    EXPECT_EQ(cycle.Service(), nullptr);
    cycle.Start();
    nyxThreadCtrlService* first = cycle.Service();
    ASSERT_NE(first, nullptr);
    cycle.Start();
    EXPECT_EQ(cycle.Service(), first);
    host.ShowResultState(kResultBrevan);
    EXPECT_TRUE(host.states.empty());
  }
  host.ShowResultState(kResultBrevan);  // the cycle is gone: the host's own call again
  EXPECT_EQ(host.states, std::vector<ResultState>{kResultBrevan});

  DetectionCycle stopped(host, loop, std::make_unique<HeldPause>());
  stopped.RequestStop();
  stopped.Start();
  EXPECT_FALSE(stopped.Started());
  stopped.Join();  // nothing to wait for
}

// A pause that does not wait, so the passes follow each other at once.
class NoPause : public ServicePause {
 public:
  bool Sleep(std::uint32_t) override { return !woken_; }
  void Wake() override { woken_ = true; }

 private:
  std::atomic<bool> woken_{false};
};

TEST(DetectionCycleThreads, ListenersRunOnTheMainLoopsThreadWhileTheServiceWaits) {
  testing::ScriptedBackend backend;  // no drive answers: a scan, then watch and hide every pass
  testing::RecordingHost host;
  platform::HeadlessLoop loop;
  std::vector<std::thread::id> threads;
  std::vector<CycleChange> changes;
  {
    DetectionCycle cycle(host, loop, std::make_unique<NoPause>());
    cycle.Subscribe([&](const CycleChange& c) {
      threads.push_back(std::this_thread::get_id());
      changes.push_back(c);
      // The service thread waits for this step: it has not moved the cycle on meanwhile.
      EXPECT_EQ(cycle.Service()->RunningStep(), c.reason);
    });
    cycle.Start();
    while (changes.size() < 6) loop.ProcessEventsFor(10);
    cycle.RequestStop();
    loop.Close();
    cycle.Join();
  }
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  ASSERT_GE(changes.size(), 6u);
  EXPECT_EQ(changes[0].reason, CycleStep::kScan);
  EXPECT_EQ(changes[0].kind, CycleChange::Kind::kFields);
  for (std::size_t i = 1; i < changes.size(); ++i) {
    const bool hide = changes[i].kind == CycleChange::Kind::kResultState;
    EXPECT_EQ(changes[i].reason, hide ? CycleStep::kHide : CycleStep::kWatch) << i;
    if (hide) {
      EXPECT_EQ(changes[i].state, kResultHidden);
    }
  }
}

}  // namespace
}  // namespace brevan::detection
