// An identification with a fault at each command it sends (and at each opening), on a Brevan
// card: the verdict is the one the fault allows, and the next identification, once the fault is
// spent and the device is back, finds the card again.
#include <gtest/gtest.h>

#include "detection/inside_detection.h"
#include "platform/sim/sim_fault_option.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_fixture.h"

namespace brevan::detection {
namespace {

using platform::sim::SimFaultOption;
using platform::sim::SimFaultOptionKind;

// The commands of a clean identification of the "brevan" card, in order.
constexpr int kReadCapacity = 1;
constexpr int kVendorQuery = 2;
constexpr int kProbeRead = 3;
constexpr int kLastKnock = 6;
constexpr int kLastTagRead = 10;
constexpr int kCommands = 10;

class FaultedDetection : public testing::SimFixture {
 protected:
  // Runs one identification on a new reader with the fault armed, then a second one after
  // plugging back in a reader the fault took away.
  DetectionReport Identify(const SimFaultOption& fault, DetectionReport* again) {
    drive = Add("brevan");
    EXPECT_TRUE(platform::sim::ApplySimFaultOption(sim, drive, fault));
    DetectionReport first;
    testing::RecordingHost host;
    GetBrevanInsideTag(host, drive, &first);
    sim.Plug(drive);
    testing::RecordingHost next;
    GetBrevanInsideTag(next, drive, again);
    return first;
  }

  std::string drive;
};

TEST_F(FaultedDetection, AFaultAtEachCommandGivesTheVerdictItAllowsAndTheNextRunRecovers) {
  struct Row {
    SimFaultOptionKind kind;
    int from, to;  // the commands struck
    DetectionOutcome outcome;
    int tagResult;  // -1: the sequence did not run
  } rows[] = {
      // A refused READ CAPACITY reads as an empty reader.
      {SimFaultOptionKind::kFail, kReadCapacity, kReadCapacity, DetectionOutcome::kNoCapacity, -1},
      // The vendor query fails on this reader anyway; every read of the sequence is retried or
      // repeated, so one failed read changes nothing.
      {SimFaultOptionKind::kFail, kVendorQuery, kCommands, DetectionOutcome::kBrevanController, 0},
      {SimFaultOptionKind::kTimeout, kReadCapacity, kReadCapacity, DetectionOutcome::kNoCapacity,
       -1},
      {SimFaultOptionKind::kTimeout, kVendorQuery, kCommands, DetectionOutcome::kBrevanController,
       0},
      {SimFaultOptionKind::kVanish, kReadCapacity, kReadCapacity, DetectionOutcome::kNoCapacity,
       -1},
      // Gone after the query: both re-opens are refused.
      {SimFaultOptionKind::kVanish, kVendorQuery, kVendorQuery, DetectionOutcome::kReopenFailed,
       -1},
      // Gone during the sequence: the reads fail.
      {SimFaultOptionKind::kVanish, kProbeRead, kLastTagRead, DetectionOutcome::kTagFailed,
       device::kTagReadFailed},
      // Openings: the first, then the re-open (whose second try succeeds).
      {SimFaultOptionKind::kOpen, 1, 1, DetectionOutcome::kOpenFailed, -1},
      {SimFaultOptionKind::kOpen, 2, 2, DetectionOutcome::kBrevanController, 0},
  };
  for (const Row& row : rows) {
    for (int n = row.from; n <= row.to; ++n) {
      const SimFaultOption fault{row.kind, static_cast<std::uint32_t>(n), ""};
      static const char* const kNames[] = {"fail", "timeout", "vanish", "open"};
      SCOPED_TRACE(std::string(kNames[static_cast<int>(row.kind)]) + "@" + std::to_string(n));
      DetectionReport again;
      const DetectionReport first = Identify(fault, &again);
      EXPECT_EQ(first.outcome, row.outcome);
      EXPECT_EQ(first.tagResult, row.tagResult);
      EXPECT_EQ(again.outcome, DetectionOutcome::kBrevanController);
      EXPECT_EQ(again.index, 1);
    }
  }
}

TEST_F(FaultedDetection, TheFaultStrikesTheCommandItNames) {
  // A timeout at the last knock read: that read is sent again at once, to the same block.
  DetectionReport again;
  Identify({SimFaultOptionKind::kTimeout, kLastKnock, ""}, &again);
  std::vector<std::uint32_t> reads;
  for (const auto& c : CommandsWith(0x28)) {
    if (c.drive == drive) reads.push_back(Lba(c));
  }
  ASSERT_GE(reads.size(), 5u);
  EXPECT_EQ(std::vector<std::uint32_t>(reads.begin(), reads.begin() + 5),
            (std::vector<std::uint32_t>{0, 0x10000, 0x60000, 0x80000, 0x80000}));
}

}  // namespace
}  // namespace brevan::detection
