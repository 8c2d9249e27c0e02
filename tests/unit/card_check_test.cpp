// The card information tab's check of a chosen drive, on the simulated reader: what it finds,
// and which drive it holds open afterwards.
#include "device/card_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "device/empty_reader.h"
#include "platform/memo.h"
#include "tests/support/forwarding_backend.h"
#include "tests/support/sim_fixture.h"

namespace brevan::device {
namespace {

using Lines = std::vector<std::string>;
using platform::kEmptyHandle;
using platform::sim::SimFault;
using platform::sim::SimFaultKind;

// A card of the plain profile with the given last block address.
platform::sim::SimProfile CardOf(std::uint32_t lastLba) {
  platform::sim::SimProfile p = *platform::sim::FindSimProfile("plain");
  p.card->lastLba = lastLba;
  return p;
}

// The simulator, with closes that fail while `closeFails` is set.
class RefusingClose : public testing::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  bool Close(platform::DriveHandle handle) override { return !closeFails && inner_.Close(handle); }
  bool closeFails = false;
};

class CardCheckTest : public testing::SimFixture {
 protected:
  CardCheckTest() { device.SetMemoAndFlags(&memo, 1); }
  bool Logged(const std::string& line) const {
    const Lines lines = memo.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  platform::LineMemo memo;
  MpProcessCtrlSys device;
};

TEST_F(CardCheckTest, ChoosingADriveTellsWhatItHoldsAndKeepsItOpenWhenItOpened) {
  enum class Trouble { kNone, kUnknownDrive, kOpenRefused, kCapacityFails, kVanishes };
  struct Case {
    const char* name;
    platform::sim::SimProfile profile;
    Trouble trouble;
    CardCheckOutcome outcome;
    std::uint32_t lastLba;
    const char* capacityText;
    bool held;
  } cases[] = {
      {"card", *platform::sim::FindSimProfile("brevan"), Trouble::kNone, CardCheckOutcome::kCard,
       0xFFFFFF, "8.00 GB", true},
      {"small card", *platform::sim::FindSimProfile("brevan-small"), Trouble::kNone,
       CardCheckOutcome::kCard, 0x1FFFFF, "1023 MB", true},
      // The make's empty reader answers, and its answer is kept as read.
      {"empty reader of that make", *platform::sim::FindSimProfile("empty-121"), Trouble::kNone,
       CardCheckOutcome::kEmptyReader, kEmptyReaderLastLba, "", true},
      {"reader without a card", *platform::sim::FindSimProfile("empty"), Trouble::kNone,
       CardCheckOutcome::kNoCapacity, 0, "", true},
      {"unknown drive", *platform::sim::FindSimProfile("brevan"), Trouble::kUnknownDrive,
       CardCheckOutcome::kOpenFailed, 0, "", false},
      {"open refused", *platform::sim::FindSimProfile("brevan"), Trouble::kOpenRefused,
       CardCheckOutcome::kOpenFailed, 0, "", false},
      {"capacity read fails", *platform::sim::FindSimProfile("brevan"), Trouble::kCapacityFails,
       CardCheckOutcome::kNoCapacity, 0, "", true},
      {"drive vanishes at its first command", *platform::sim::FindSimProfile("brevan"),
       Trouble::kVanishes, CardCheckOutcome::kNoCapacity, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::SimBackend own;
    platform::SetCurrentBackend(&own);
    std::string drive = own.AddReader(c.profile);
    if (c.trouble == Trouble::kUnknownDrive) drive = "sim9";
    if (c.trouble == Trouble::kOpenRefused) own.FailOpens(drive, 1, 1);
    if (c.trouble == Trouble::kCapacityFails) own.SetFault(drive, {SimFaultKind::kFail, 1});
    if (c.trouble == Trouble::kVanishes) own.SetFault(drive, {SimFaultKind::kVanish, 1});
    memo.Clear();
    platform::DriveHandle held = kEmptyHandle;
    {
      CardInfoDrive chosen(device);
      const CardCheck check = chosen.Choose(drive);
      EXPECT_EQ(check.outcome, c.outcome);
      EXPECT_EQ(check.lastLba, c.lastLba);
      EXPECT_EQ(check.capacityText, c.capacityText);
      EXPECT_EQ(chosen.Holds(), c.held);
      held = chosen.Handle();
      EXPECT_EQ(held != kEmptyHandle, c.held);
    }
    // A drive that opened is closed when the tab lets go of it; a failed open leaves nothing
    // to close, and its invalid slot is forgotten rather than closed.
    EXPECT_EQ(Logged("Close Drive success."), c.held);
    EXPECT_FALSE(Logged("Close Drive fail."));
    if (c.held) {
      EXPECT_FALSE(own.Close(held)) << "closed once, by the tab";
    }
    platform::SetCurrentBackend(&sim);
  }
}

// The empty reader's rules: the card tab takes only that reader's own answer for no card, while
// detection takes every answer whose size text reads "121 MB"; the neighbours are cards to both.
TEST_F(CardCheckTest, TheEmptyReaderRulesOfTheCardTabAndOfDetection) {
  struct Case {
    std::uint32_t lastLba;
    CardCheckOutcome outcome;
    const char* capacityText;
    bool emptyForDetection;
  } cases[] = {
      {121 * 2048 - 1, CardCheckOutcome::kCard, "120 MB", false},
      {121 * 2048, CardCheckOutcome::kCard, "121 MB", true},
      {kEmptyReaderLastLba - 1, CardCheckOutcome::kCard, "121 MB", true},
      {kEmptyReaderLastLba, CardCheckOutcome::kEmptyReader, "", true},
      {kEmptyReaderLastLba + 1, CardCheckOutcome::kCard, "121 MB", true},
      {122 * 2048 - 1, CardCheckOutcome::kCard, "121 MB", true},
      {122 * 2048, CardCheckOutcome::kCard, "122 MB", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastLba);
    EXPECT_EQ(IsEmptyReaderSize(c.lastLba), c.emptyForDetection);
    EXPECT_EQ(IsEmptyReaderAnswer(c.lastLba), c.outcome == CardCheckOutcome::kEmptyReader);
    const std::string drive = Add(CardOf(c.lastLba));
    CardInfoDrive chosen(device);
    const CardCheck check = chosen.Choose(drive);
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.lastLba, c.lastLba);
    EXPECT_EQ(check.capacityText, c.capacityText);
  }
}

TEST_F(CardCheckTest, ChoosingAgainClosesTheHeldDriveFirst) {
  const std::string empty = Add("empty-121");
  const std::string card = Add("brevan");
  CardInfoDrive chosen(device);
  ASSERT_EQ(chosen.Choose(empty).outcome, CardCheckOutcome::kEmptyReader);
  const platform::DriveHandle first = chosen.Handle();
  memo.Clear();
  EXPECT_EQ(chosen.Choose(card).outcome, CardCheckOutcome::kCard);
  EXPECT_EQ(memo.Lines(),
            (Lines{"Close Drive success.", "sim:" + card + " :: Open Drive success."}));
  EXPECT_FALSE(sim.Close(first)) << "the first drive was closed";

  // The held drive goes away; the next choice closes its handle and finds it gone.
  sim.Unplug(card);
  memo.Clear();
  EXPECT_EQ(chosen.Choose(card).outcome, CardCheckOutcome::kOpenFailed);
  EXPECT_EQ(memo.Lines(), (Lines{"Close Drive success.", "sim:" + card + " :: Open Drive fail."}));
  EXPECT_FALSE(chosen.Holds());
  EXPECT_EQ(chosen.Handle(), kEmptyHandle);

  // Letting go with nothing held closes nothing.
  memo.Clear();
  chosen.Close();
  EXPECT_TRUE(memo.Lines().empty());
}

TEST_F(CardCheckTest, AHeldDriveThatWillNotCloseIsForgottenAndNothingIsOpened) {
  RefusingClose refusing(sim);
  platform::SetCurrentBackend(&refusing);
  const std::string card = Add("brevan");
  {
    CardInfoDrive chosen(device);
    ASSERT_EQ(chosen.Choose(card).outcome, CardCheckOutcome::kCard);
    const platform::DriveHandle stuck = chosen.Handle();
    refusing.closeFails = true;
    memo.Clear();
    const CardCheck check = chosen.Choose(card);
    EXPECT_EQ(check.outcome, CardCheckOutcome::kCloseFailed);
    EXPECT_EQ(check.lastLba, 0u);
    EXPECT_EQ(memo.Lines(), Lines{"Close Drive fail."});
    EXPECT_FALSE(chosen.Holds());
    EXPECT_EQ(chosen.Handle(), kEmptyHandle);

    // Forgotten: the next choice opens afresh without trying that handle again.
    refusing.closeFails = false;
    memo.Clear();
    EXPECT_EQ(chosen.Choose(card).outcome, CardCheckOutcome::kCard);
    EXPECT_EQ(memo.Lines(), Lines{"sim:" + card + " :: Open Drive success."});
    EXPECT_TRUE(sim.Close(stuck)) << "the stuck handle was never closed";
  }
  platform::SetCurrentBackend(&sim);
}

}  // namespace
}  // namespace brevan::device
