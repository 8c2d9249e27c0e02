// Every drive identified at once, each on a thread of its own: the verdicts are those each drive
// gets alone, and a fault or a hang in one reader never changes or holds up another's verdict.
#include "detection/all_drives_identify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/sim/sim_fault_option.h"
#include "platform/sim/sim_profile.h"
#include "tests/support/gated_backend.h"

namespace brevan::detection {
namespace {

using platform::sim::FindSimProfile;
using platform::sim::SimBackend;
using platform::sim::SimFaultOption;
using platform::sim::SimFaultOptionKind;

// The pauses of the sequence take no time: the simulator does not need them.
void NoPause(std::uint32_t) {}

using Verdicts = std::map<std::string, DriveVerdict>;

Verdicts IdentifyAll() {
  Verdicts verdicts;
  IdentifyAllDrives([&](const DriveVerdict& v) { verdicts[v.drive] = v; }, NoPause);
  return verdicts;
}

// The verdict one drive gets alone, on a simulator of its own with the same set-up.
DriveVerdict IdentifyAlone(const std::string& profile, const SimFaultOption* fault) {
  SimBackend sim;
  platform::SetCurrentBackend(&sim);
  const std::string drive = sim.AddReader(*FindSimProfile(profile));
  if (fault) platform::sim::ApplySimFaultOption(sim, drive, *fault);
  const platform::ThreadPause pause(NoPause);
  const DriveVerdict v = IdentifyDrive(drive);
  platform::SetCurrentBackend(nullptr);
  return v;
}

void ExpectSameVerdict(const DriveVerdict& got, const DriveVerdict& want) {
  EXPECT_EQ(got.report.outcome, want.report.outcome);
  EXPECT_EQ(got.report.tagResult, want.report.tagResult);
  EXPECT_EQ(int{got.report.index}, int{want.report.index});
  EXPECT_EQ(int{got.state}, int{want.state});
  EXPECT_EQ(got.capacityText, want.capacityText);
}

class AllDrives : public ::testing::Test {
 protected:
  AllDrives() { platform::SetCurrentBackend(&sim); }
  ~AllDrives() override { platform::SetCurrentBackend(nullptr); }
  std::string Add(const std::string& profile) { return sim.AddReader(*FindSimProfile(profile)); }
  SimBackend sim;
};

TEST_F(AllDrives, EveryDriveGetsTheVerdictItGetsAlone) {
  const std::vector<std::string> profiles = {
      "brevan", "qj", "plain", "empty", "usb-brevan", "empty-121", "brevan-small", "second-try"};
  for (const auto& p : profiles) Add(p);
  const Verdicts verdicts = IdentifyAll();
  ASSERT_EQ(verdicts.size(), profiles.size());
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    SCOPED_TRACE(profiles[i]);
    ExpectSameVerdict(verdicts.at("sim" + std::to_string(i)), IdentifyAlone(profiles[i], nullptr));
  }
  EXPECT_EQ(verdicts.at("sim0").state, kResultBrevan);
  EXPECT_EQ(verdicts.at("sim1").state, kResultQj);
  EXPECT_EQ(verdicts.at("sim3").report.outcome, DetectionOutcome::kNoCapacity);
}

// The desktop's own cycle and the engineering view's table may both identify one drive: the
// second waits until the first is done, so their knock reads never mix on the card.
TEST_F(AllDrives, TwoIdentificationsOfOneDriveTakeTurns) {
  const std::string drive = Add("brevan");
  testing::GatedBackend gate(sim);
  gate.HoldAt(drive, 4);  // the first identification, in the middle of its knock reads
  auto identify = [&drive] {
    const platform::ThreadPause pause(
        [](std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    return IdentifyDrive(drive);
  };
  auto first = std::async(std::launch::async, identify);
  ASSERT_TRUE(gate.WaitUntilHeld());
  auto second = std::async(std::launch::async, identify);
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  gate.Release();
  const DriveVerdict a = first.get();
  const DriveVerdict b = second.get();
  EXPECT_EQ(a.state, kResultBrevan);
  EXPECT_EQ(b.state, kResultBrevan);
  EXPECT_EQ(b.report.outcome, DetectionOutcome::kBrevanController);
}

TEST_F(AllDrives, NoDriveNoVerdict) {
  EXPECT_TRUE(IdentifyAll().empty());
}

// A fault at each command (and each opening) of the middle reader: its neighbours' verdicts are
// what they are without it, and its own is what it gets alone with the same fault.
TEST_F(AllDrives, AFaultInOneReaderNeverChangesAnothersVerdict) {
  struct Row {
    SimFaultOptionKind kind;
    const char* name;
    int last;  // the fault strikes commands (or openings) 1 to last in turn
  } rows[] = {
      {SimFaultOptionKind::kFail, "fail", 10},
      {SimFaultOptionKind::kTimeout, "timeout", 10},
      {SimFaultOptionKind::kVanish, "vanish", 10},
      {SimFaultOptionKind::kOpen, "open", 3},
  };
  const DriveVerdict brevanAlone = IdentifyAlone("brevan", nullptr);
  const DriveVerdict qjAlone = IdentifyAlone("qj", nullptr);
  for (const Row& row : rows) {
    for (int n = 1; n <= row.last; ++n) {
      SCOPED_TRACE(std::string(row.name) + "@" + std::to_string(n));
      SimBackend bench;
      platform::SetCurrentBackend(&bench);
      bench.AddReader(*FindSimProfile("qj"));
      const std::string faulted = bench.AddReader(*FindSimProfile("brevan"));
      bench.AddReader(*FindSimProfile("brevan"));
      const SimFaultOption fault{row.kind, static_cast<std::uint32_t>(n), ""};
      ASSERT_TRUE(platform::sim::ApplySimFaultOption(bench, faulted, fault));
      const Verdicts verdicts = IdentifyAll();
      platform::SetCurrentBackend(&sim);
      ASSERT_EQ(verdicts.size(), 3u);
      ExpectSameVerdict(verdicts.at("sim0"), qjAlone);
      ExpectSameVerdict(verdicts.at("sim2"), brevanAlone);
      ExpectSameVerdict(verdicts.at(faulted), IdentifyAlone("brevan", &fault));
    }
  }
}

// A reader that hangs (as one does until the transport's time-out) at each point of its
// sequence: the other readers' verdicts all arrive while it still hangs, so the drives are
// identified side by side and none waits for another.
TEST_F(AllDrives, AHangingReaderNeverHoldsUpAnother) {
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("held at command " + std::to_string(n));
    SimBackend bench;
    bench.AddReader(*FindSimProfile("qj"));
    bench.AddReader(*FindSimProfile("brevan"));
    bench.AddReader(*FindSimProfile("plain"));
    testing::GatedBackend gate(bench);
    gate.HoldAt("sim1", n);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> order;
    std::thread run([&] {
      IdentifyAllDrives(
          [&](const DriveVerdict& v) {
            std::lock_guard lock(mutex);
            order.push_back(v.drive);
            arrived.notify_all();
          },
          NoPause);
    });
    ASSERT_TRUE(gate.WaitUntilHeld());
    {
      std::unique_lock lock(mutex);
      EXPECT_TRUE(
          arrived.wait_for(lock, std::chrono::minutes(1), [&] { return order.size() == 2; }));
      EXPECT_EQ(std::count(order.begin(), order.end(), "sim1"), 0);
    }
    EXPECT_TRUE(gate.Holding());
    gate.Release();
    run.join();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), "sim1");
  }
  platform::SetCurrentBackend(&sim);
}

}  // namespace
}  // namespace brevan::detection
