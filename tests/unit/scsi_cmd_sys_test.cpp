#include "device/scsi_cmd_sys.h"

#include <gtest/gtest.h>

#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"
#include "tests/support/scripted_backend.h"

namespace brevan::device {
namespace {

using platform::ErrorKind;
using platform::SystemError;
using Lines = std::vector<std::string>;

class CheckStatusTest : public ::testing::Test {
 protected:
  CheckStatusTest() { sender.SetMemo(&memo); }
  platform::LineMemo memo;
  ScsiCmdSys sender;
};

TEST_F(CheckStatusTest, FailedCallsReportCodeTextAndTheSpecialLines) {
  struct Case {
    SystemError error;
    Lines lines;
  } cases[] = {
      {{110, "Connection timed out", ErrorKind::kTimeout},
       {"GetLastError : 110", "Connection timed out", "110", "## ERROR: Process timeout ##"}},
      {{19, "No such device", ErrorKind::kNotConnected},
       {"GetLastError : 19", "No such device", "19", "## ERROR: The device is not connected ##"}},
      {{5, "Input/output error", ErrorKind::kOther},
       {"GetLastError : 5", "Input/output error", "5"}},
      // An error the system has no text for gives only the first line.
      {{4242, "", ErrorKind::kTimeout}, {"GetLastError : 4242"}},
  };
  for (const auto& c : cases) {
    memo.Clear();
    platform::ScsiOutcome out;
    out.error = c.error;
    EXPECT_FALSE(sender.CheckStatus(false, out));
    EXPECT_EQ(memo.Lines(), c.lines) << c.error.code;
  }
}

TEST_F(CheckStatusTest, StatusWithAndWithoutSense) {
  platform::ScsiOutcome out;
  out.sent = true;
  out.scsiStatus = 2;
  EXPECT_FALSE(sender.CheckStatus(true, out));
  EXPECT_EQ(memo.Lines(), (Lines{"ScsiStatus : 2", "SenseInfoLength : 0"}));

  memo.Clear();
  out.senseLength = 3;
  out.sense[0] = 0x70;
  out.sense[1] = 0x00;
  out.sense[2] = 0x0A;
  EXPECT_FALSE(sender.CheckStatus(true, out));
  EXPECT_EQ(memo.Lines(), (Lines{"ScsiStatus : 2", "SenseInfoLength : 3", "70", "00", "0A"}));

  memo.Clear();
  out.scsiStatus = 0;
  EXPECT_TRUE(sender.CheckStatus(true, out));
  EXPECT_TRUE(memo.Lines().empty());
}

TEST_F(CheckStatusTest, ReportSystemErrorReturnsTrueOnlyWithoutText) {
  EXPECT_TRUE(sender.ReportSystemError({7, "", ErrorKind::kOther}));
  EXPECT_FALSE(sender.ReportSystemError({7, "text", ErrorKind::kOther}));
}

TEST(SendCdb, FillsTheDirectRequestFromTheCommand) {
  testing::ScriptedBackend backend;
  backend.next.sent = true;
  ScsiCmdSys sender;
  std::uint8_t buffer[64];
  ScsiCommand command{};
  command.handle = 0x99;
  command.timeout = 7;
  command.transferLength = 64;
  command.cdb = {0xCA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0x42, 0x56};
  command.direction = kDataIn;
  command.buffer = buffer;
  EXPECT_TRUE(sender.SendCdb(command));
  ASSERT_EQ(backend.executed.size(), 1u);
  const auto& r = backend.executed[0];
  EXPECT_EQ(r.handle, 0x99u);
  EXPECT_EQ(r.style, platform::PassThroughStyle::kDirect);
  EXPECT_EQ(r.cdb, command.cdb);
  EXPECT_EQ(r.cdbLength, 16);
  EXPECT_EQ(r.direction, platform::DataDirection::kIn);
  EXPECT_EQ(r.buffer, buffer);  // used in place, not copied
  EXPECT_EQ(r.length, 64u);
  EXPECT_EQ(r.timeoutSeconds, 7u);
  EXPECT_EQ(r.senseWanted, 0);
}

TEST(SendStdCommand, UnknownSelectorSendsNothing) {
  testing::ScriptedBackend backend;
  ScsiCmdSys sender;
  ScsiCommand command{};
  command.selector = 99;
  EXPECT_FALSE(sender.SendStdCommand(command));
  EXPECT_TRUE(backend.executed.empty());
}

TEST(AccessByCdb, VerboseDecidesWhetherItsOwnLinesReachTheMemo) {
  testing::ScriptedBackend backend;
  const std::uint8_t cdb[16] = {0x00};
  for (std::uint8_t verbose : {0, 1}) {
    platform::LineMemo memo;
    MpProcessCtrlSys device;
    device.SetMemoAndFlags(&memo, verbose);
    backend.next = {};
    backend.next.sent = true;
    backend.next.scsiStatus = 2;
    EXPECT_FALSE(device.AccessByCdb(0x40, cdb, nullptr, 0, kNoData, 5));
    backend.next.scsiStatus = 0;
    EXPECT_TRUE(device.AccessByCdb(0x40, cdb, nullptr, 0, kNoData, 5));
    // Pass-through status lines reach the memo either way; Access lines only when verbose.
    Lines expected{"ScsiStatus : 2", "SenseInfoLength : 0"};
    if (verbose) expected = {"ScsiStatus : 2", "SenseInfoLength : 0", "Access Fail", "Access Pass"};
    EXPECT_EQ(memo.Lines(), expected) << "verbose " << int{verbose};
  }
}

}  // namespace
}  // namespace brevan::device
