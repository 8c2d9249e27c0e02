// The detection steps on the simulated reader: scan, media check and the verdict.
#include <gtest/gtest.h>

#include "detection/drive_scan.h"
#include "detection/inside_detection.h"
#include "platform/trace.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/trace_lines.h"

namespace brevan::detection {
namespace {

using platform::sim::FindSimProfile;
using platform::sim::SimProfile;
using Lines = std::vector<std::string>;

using testing::TraceLines;

// Copies the "brevan" profile and changes only its card's last LBA, so the same card can be tried
// at any size in the simulated reader.
SimProfile CardWithCapacity(std::uint32_t lastLba) {
  SimProfile p = *FindSimProfile("brevan");
  p.card->lastLba = lastLba;
  return p;
}

// Each test adds its simulated readers through the fixture, and host records every state, caption
// and capacity that detection shows.
class Detection : public testing::SimFixture {
 protected:
  testing::RecordingHost host;
  platform::StringList deviceList;
};

// Each row gets a fresh RecordingHost, so one profile's states and captions cannot carry into the
// next row. nyxEdAutoCap is preset to "untouched" to show which outcomes never write it: only the
// "empty" profile, which ends as kNoCapacity with state 255, leaves it alone.
TEST_F(Detection, EveryRowOfTheVerdictTable) {
  struct Case {
    const char* profile;
    DetectionOutcome outcome;
    bool result;
    int state;  // -1: the window is not touched
    const char* edAutoCap;
    const char* nyxEdAutoCap;
  } cases[] = {
      {"empty", DetectionOutcome::kNoCapacity, false, 255, "No Media", "untouched"},
      {"empty-121", DetectionOutcome::kEmptyReader, false, -1, "121 MB", "No Media"},
      {"usb-brevan", DetectionOutcome::kReaderIsMakers, true, 1, "2.00 GB", "2.00 GB"},
      {"plain", DetectionOutcome::kTagFailed, false, 0, "8.00 GB", "8.00 GB"},
      {"probe-fail", DetectionOutcome::kTagFailed, false, 0, "8.00 GB", "8.00 GB"},
      {"vanish", DetectionOutcome::kTagFailed, false, 0, "8.00 GB", "8.00 GB"},
      {"qj", DetectionOutcome::kSecondBrand, true, 3, "16.00 GB", "16.00 GB"},
      {"brevan", DetectionOutcome::kBrevanController, true, 1, "8.00 GB", "8.00 GB"},
      {"brevan-small", DetectionOutcome::kBrevanController, true, 1, "1023 MB", "1023 MB"},
  };
  for (const auto& c : cases) {
    testing::RecordingHost h;
    h.nyxEdAutoCap = "untouched";
    const std::string drive = Add(c.profile);
    DetectionReport report;
    EXPECT_EQ(GetBrevanInsideTag(h, drive, &report), c.result) << c.profile;
    EXPECT_EQ(report.outcome, c.outcome) << c.profile;
    EXPECT_EQ(h.LastState(), c.state) << c.profile;
    // A single detection shows at most one result state, even on the rows that take several steps.
    EXPECT_LE(h.states.size(), 1u) << c.profile;
    EXPECT_EQ(h.edAutoCap, c.edAutoCap) << c.profile;
    EXPECT_EQ(h.nyxEdAutoCap, c.nyxEdAutoCap) << c.profile;
  }
}

// For the "usb-brevan" profile the answer comes from one command 0xCA of 32 bytes with a
// one-second timeout, and no command 0x28 is sent to the card. The capacity stored and the caption
// come from that path alone.
TEST_F(Detection, TheMakersReaderIsAnsweredWithoutAskingTheCard) {
  const std::string drive = Add("usb-brevan");
  EXPECT_TRUE(GetBrevanInsideTag(host, drive));
  EXPECT_TRUE(CommandsWith(0x28).empty());
  const auto query = CommandsWith(0xCA);
  ASSERT_EQ(query.size(), 1u);
  EXPECT_EQ(query[0].length, 32u);
  EXPECT_EQ(query[0].timeoutSeconds, 1u);
  EXPECT_EQ(host.nyxLbAutoCapCaption, "Capacity: ");
  EXPECT_EQ(host.detectedCapacity, 0x3FFFFFu);
}

// "sim4" was never added, so the first open fails and no result state is shown. The memo gets the
// system text first and then the code, while the trace has them the other way round.
TEST_F(Detection, ADriveThatCannotBeOpenedReportsTheSystemError) {
  TraceLines trace;
  EXPECT_FALSE(GetBrevanInsideTag(host, "sim4"));
  EXPECT_TRUE(host.states.empty());
  const Lines memo = host.memo.Lines();
  ASSERT_EQ(memo.size(), 2u);
  EXPECT_EQ(memo[0], "No such file or directory");
  EXPECT_EQ(memo[1], "2");
  // The code comes first on the trace, then the text.
  auto code = std::find(trace.lines.begin(), trace.lines.end(), "2");
  ASSERT_NE(code, trace.lines.end());
  EXPECT_EQ(*(code + 1), "No such file or directory");
}

// FailOpens(drive, 2, n) fails n opens starting with open 2. With n = 1, open 3 succeeds and the
// card is still identified. With n = 2 both re-opens fail, giving kReopenFailed and no state (-1).
// "OpenDev_SD_Fail_1" is traced in both rows, but "_2" only in the second.
TEST_F(Detection, ReopenIsTriedTwiceBeforeGivingUp) {
  struct Case {
    int failingOpens;
    DetectionOutcome outcome;
    int state;
  } cases[] = {{1, DetectionOutcome::kBrevanController, 1},
               {2, DetectionOutcome::kReopenFailed, -1}};
  for (const auto& c : cases) {
    testing::RecordingHost h;
    const std::string drive = Add("brevan");
    // Open 1 is the first; the re-opens are 2 and 3.
    sim.FailOpens(drive, 2, c.failingOpens);
    TraceLines trace;
    DetectionReport report;
    GetBrevanInsideTag(h, drive, &report);
    EXPECT_EQ(report.outcome, c.outcome) << c.failingOpens;
    EXPECT_EQ(h.LastState(), c.state) << c.failingOpens;
    EXPECT_TRUE(trace.Has("OpenDev_SD_Fail_1"));
    EXPECT_EQ(trace.Has("OpenDev_SD_Fail_2"), c.failingOpens == 2);
  }
}

// The rows sit on both edges of the lastLba range 247808 (121 * 2048) to 249855 (122 * 2048 - 1).
// One below it and the first value past it give a Brevan card; both ends of the range give
// kEmptyReader.
TEST_F(Detection, TheEmptyReaderCapacityIsExactlyTheOneHundredTwentyOneMegabyteText) {
  struct Case {
    std::uint32_t lastLba;
    bool emptyReader;
  } cases[] = {
      {121 * 2048 - 1, false}, {121 * 2048, true}, {122 * 2048 - 1, true}, {122 * 2048, false}};
  for (const auto& c : cases) {
    testing::RecordingHost h;
    const std::string drive = Add(CardWithCapacity(c.lastLba));
    DetectionReport report;
    GetBrevanInsideTag(h, drive, &report);
    EXPECT_EQ(report.outcome == DetectionOutcome::kEmptyReader, c.emptyReader) << c.lastLba;
    if (!c.emptyReader) {
      EXPECT_EQ(h.LastState(), kResultBrevan) << c.lastLba;
    }
  }
}

// The preset "old" shows that a scan which finds no drive clears edAutoDev, and that it traces
// nothing but its own name.
TEST_F(Detection, ScanWithNoRemovableDriveAtAll) {
  TraceLines trace;
  host.edAutoDev = "old";
  EXPECT_EQ(PreScanDevice(host, deviceList), 0);
  EXPECT_EQ(deviceList.Count(), 0u);
  EXPECT_EQ(host.edAutoDev, "");
  EXPECT_EQ(trace.lines, Lines{"PreScanDevice"});
}

// The drives are sim0 "empty", sim1 "brevan" and sim2 "qj". The scan stops at sim1, the first with
// a card, so no command ever reaches sim2, and kResultRunning is shown exactly once.
TEST_F(Detection, ScanTakesTheFirstReaderWithACardOnly) {
  Add("empty");
  const std::string first = Add("brevan");
  Add("qj");
  TraceLines trace;
  EXPECT_EQ(PreScanDevice(host, deviceList), 1);
  EXPECT_EQ(deviceList.Lines(), Lines{first});
  EXPECT_EQ(host.edAutoDev, first);
  EXPECT_EQ(host.states, std::vector<ResultState>{kResultRunning});
  EXPECT_TRUE(trace.Has("Have Card: " + first));
  for (const auto& c : sim.Commands()) EXPECT_NE(c.drive, "sim2");
}

// The names of all four drives are traced first. After that each opened drive is traced up to its
// close, which comes before the next open. sim0's failed open is still followed by a close
// attempt, and sim3 is never opened because sim2 ends the scan.
TEST_F(Detection, ScanTracesEachDriveInTurnAndClosesItBeforeTheNext) {
  const std::string locked = Add("brevan");
  const std::string empty = Add("empty");
  const std::string card = Add("brevan");
  Add("qj");
  sim.FailOpens(locked, 1, 1);
  TraceLines trace;
  EXPECT_EQ(PreScanDevice(host, deviceList), 1);
  const std::string dismount =
      "Dismount skipped: the simulated card has no file system to take off";
  EXPECT_EQ(trace.lines,
            (Lines{"PreScanDevice", "sim0", "sim1", "sim2", "sim3",
                   // The failed open leaves the invalid value; closing it only logs.
                   "sim:sim0 :: Open Drive fail.", "First open error", "Close Drive fail.",
                   // A reader without a card.
                   "sim:sim1 :: Open Drive success.", dismount, "USB: sim1", "Get CardCapacity",
                   "Close Drive success.",
                   // The first card ends the scan.
                   "sim:sim2 :: Open Drive success.", dismount, "USB: sim2", "Get CardCapacity",
                   "Have Card: sim2", "Close Drive success."}));
  EXPECT_EQ(host.edAutoDev, card);
}

// A drive that cannot be opened is passed over, and the next drive becomes edAutoDev.
TEST_F(Detection, ScanSkipsADriveThatCannotBeOpened) {
  const std::string locked = Add("brevan");
  const std::string next = Add("qj");
  sim.FailOpens(locked, 1, 1);
  EXPECT_EQ(PreScanDevice(host, deviceList), 1);
  EXPECT_EQ(host.edAutoDev, next);
}

// A reader without a card is not counted, but it stays in edAutoDev so the watch step can keep
// checking it. The media check then gives "No Media" and keeps the drive name.
TEST_F(Detection, AnEmptyReaderStaysTheDriveToWatch) {
  const std::string drive = Add("empty");
  EXPECT_EQ(PreScanDevice(host, deviceList), 0);
  EXPECT_EQ(host.edAutoDev, drive);
  EXPECT_TRUE(host.states.empty());
  EXPECT_FALSE(CheckMediaExsit(host, host.edAutoDev));
  EXPECT_EQ(host.edAutoCap, "No Media");
  EXPECT_EQ(host.edAutoDev, drive);

  // The 121 MB quirk counts as a card for the scan.
  const std::string quirky = Add("empty-121");
  sim.Unplug(drive);
  EXPECT_EQ(PreScanDevice(host, deviceList), 1);
  EXPECT_EQ(host.edAutoDev, quirky);
}

// There are three outcomes here. A present card gives its capacity text. An empty name sends no
// command, traces "No Device" and clears both fields. An unplugged drive also clears both, unlike
// the cardless reader above, which kept edAutoDev.
TEST_F(Detection, MediaCheckOutcomes) {
  const std::string drive = Add("brevan");
  EXPECT_TRUE(CheckMediaExsit(host, drive));
  EXPECT_EQ(host.edAutoCap, "8.00 GB");

  sim.ClearCommands();
  TraceLines trace;
  EXPECT_FALSE(CheckMediaExsit(host, ""));
  EXPECT_EQ(trace.lines, Lines{"No Device"});
  EXPECT_EQ(host.edAutoDev, "");
  EXPECT_EQ(host.edAutoCap, "");
  EXPECT_TRUE(sim.Commands().empty());

  host.edAutoDev = drive;
  sim.Unplug(drive);
  EXPECT_FALSE(CheckMediaExsit(host, drive));
  EXPECT_EQ(host.edAutoDev, "");
  EXPECT_EQ(host.edAutoCap, "");
}

}  // namespace
}  // namespace brevan::detection
