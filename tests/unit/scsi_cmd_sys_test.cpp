/*
 * Tests for the SCSI command sender and the device layer above it, run against a scripted backend
 * made in each test, whose `next` outcome is set before a call and whose `executed` list records
 * the requests that reached it. CheckStatusTest gives a sender a line memo and checks which lines
 * a failed call or a bad status leaves there. The other tests build command records and check
 * three things: how the records become backend requests, how an outcome is judged into a reply and
 * a delivered byte count, and that every send path asks the backend's data guard first. Memo lines
 * build up across calls, so tests clear the memo before each expectation.
 */
#include "device/scsi_cmd_sys.h"

#include <gtest/gtest.h>

#include "device/mp_process_ctrl_sys.h"
#include "device/scsi_reply.h"
#include "device/scsi_request_of.h"
#include "platform/memo.h"
#include "tests/support/scripted_backend.h"

namespace brevan::device {
namespace {

using platform::ErrorKind;
using platform::SystemError;
using Lines = std::vector<std::string>;

// Fixture: the constructor gives the sender the memo, so every line CheckStatus or
// ReportSystemError writes can be read back through memo.Lines().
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
  // With the first argument false and only an error set, each call fails. The expected lines are
  // the code, the text, the bare code, then a line for the kind. kOther adds no such line, and an
  // empty text leaves only the first line (case 4242).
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
  // Status 2 with no sense gives just the status and a zero sense length.
  EXPECT_FALSE(sender.CheckStatus(true, out));
  EXPECT_EQ(memo.Lines(), (Lines{"ScsiStatus : 2", "SenseInfoLength : 0"}));

  memo.Clear();
  // With three sense bytes, each follows as two upper-case hex digits, so 0x0A prints as "0A".
  out.senseLength = 3;
  out.sense[0] = 0x70;
  out.sense[1] = 0x00;
  out.sense[2] = 0x0A;
  EXPECT_FALSE(sender.CheckStatus(true, out));
  EXPECT_EQ(memo.Lines(), (Lines{"ScsiStatus : 2", "SenseInfoLength : 3", "70", "00", "0A"}));

  memo.Clear();
  out.scsiStatus = 0;
  // Status 0 passes and writes nothing, even though the sense length is still 3 from the step
  // above.
  EXPECT_TRUE(sender.CheckStatus(true, out));
  EXPECT_TRUE(memo.Lines().empty());
}

// The same code 7 gives true without text and false with it.
TEST_F(CheckStatusTest, ReportSystemErrorReturnsTrueOnlyWithoutText) {
  EXPECT_TRUE(sender.ReportSystemError({7, "", ErrorKind::kOther}));
  EXPECT_FALSE(sender.ReportSystemError({7, "text", ErrorKind::kOther}));
}

// A 16-byte CDB gives cdbLength 16; the direct style, handle, timeout and data-in direction are
// copied across, and no sense is asked for.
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

// Selector 99 matches nothing, so the call fails before any request reaches the backend.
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
  // Each pass uses a fresh memo and resets backend.next, so fields from the previous pass cannot
  // leak into it.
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

// Every record reaches the backends through one conversion; each direction byte has its one
// meaning there, and a byte that names no direction moves nothing.
TEST(ToScsiRequest, DirectAndBufferedRecordsCarryTheirFieldsAndDirection) {
  // Every defined direction byte maps to its own direction; 7 names none and maps to kNone.
  struct Case {
    std::uint8_t byte;
    platform::DataDirection direction;
  } cases[] = {
      {kDataOut, platform::DataDirection::kOut},
      {kDataIn, platform::DataDirection::kIn},
      {kNoData, platform::DataDirection::kNone},
      {7, platform::DataDirection::kNone},
  };
  std::uint8_t buffer[16];
  for (const auto& c : cases) {
    SptdRequest direct{};
    direct.handle = 0x55;
    direct.cdbLength = 10;
    direct.direction = c.byte;
    direct.cdb = {0x28, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    direct.dataBuffer = buffer;
    direct.transferLength = 16;
    direct.timeout = 9;
    direct.senseWanted = 18;
    const platform::ScsiRequest d = ToScsiRequest(direct);
    EXPECT_EQ(d.handle, 0x55u);
    EXPECT_EQ(d.style, platform::PassThroughStyle::kDirect);
    EXPECT_EQ(d.cdb, direct.cdb);
    EXPECT_EQ(d.cdbLength, 10);
    EXPECT_EQ(d.direction, c.direction) << int{c.byte};
    EXPECT_EQ(d.buffer, buffer);
    EXPECT_EQ(d.length, 16u);
    EXPECT_EQ(d.timeoutSeconds, 9u);
    EXPECT_EQ(d.senseWanted, 18);

    // The buffered record uses its own data area. A transferLength of 70000 is capped at
    // kMaxTransferBytes, and the cdbLength is 16 in every case here, while the direct record above
    // keeps 10.
    SptBufferedRequest own;
    own.cdb = direct.cdb;
    own.direction = c.byte;
    own.transferLength = 70000;  // more than the area holds
    own.timeout = 4;
    const platform::ScsiRequest b = ToScsiRequest(0x66, own);
    EXPECT_EQ(b.handle, 0x66u);
    EXPECT_EQ(b.style, platform::PassThroughStyle::kBuffered);
    EXPECT_EQ(b.cdb, own.cdb);
    EXPECT_EQ(b.cdbLength, 16);
    EXPECT_EQ(b.direction, c.direction) << int{c.byte};
    EXPECT_EQ(b.buffer, own.data.Data());
    EXPECT_EQ(b.length, platform::kMaxTransferBytes);
    EXPECT_EQ(b.timeoutSeconds, 4u);
    EXPECT_EQ(b.senseWanted, 0);
  }
  // A buffered record made on the caller's area sends that area and sets none aside.
  SptBufferedRequest inPlace(buffer);
  // Built on the caller's buffer, the record sets no area aside (Data() is null), and the request
  // carries that buffer with the record's length of 16.
  inPlace.transferLength = 16;
  EXPECT_EQ(inPlace.data.Data(), nullptr);
  EXPECT_EQ(ToScsiRequest(0x66, inPlace).buffer, buffer);
  EXPECT_EQ(ToScsiRequest(0x66, inPlace).length, 16u);
}

TEST(JudgeReply, NotSentStatusAndGoodWithTheBytesDelivered) {
  struct Case {
    bool sent;
    std::uint8_t status;
    std::uint32_t transferred;
    Reply reply;
    // Traced: transferred 4096 of 512 asked gives 512, because delivery is capped at the request.
    // Any nonzero status or an unsent command delivers 0.
    std::uint32_t delivered;  // of 512 asked for
  } cases[] = {
      {true, 0, 512, Reply::kGood, 512},       {true, 0, 100, Reply::kGood, 100},
      {true, 0, 4096, Reply::kGood, 512},  // never more than was asked for
      {true, 2, 512, Reply::kDeviceStatus, 0}, {true, 8, 0, Reply::kDeviceStatus, 0},
      {false, 0, 512, Reply::kNotSent, 0},
  };
  for (const auto& c : cases) {
    platform::ScsiOutcome out;
    out.sent = c.sent;
    out.scsiStatus = c.status;
    out.bytesTransferred = c.transferred;
    const Reply reply = JudgeReply(out);
    EXPECT_EQ(reply, c.reply) << c.sent << " " << int{c.status};
    EXPECT_EQ(DeliveredBytes(reply, out, 512), c.delivered) << c.sent << " " << int{c.status};
  }
  // This outcome was sent with 512 bytes and status 0, yet it delivers 0 once judged kRefused: the
  // count follows the reply passed in.
  platform::ScsiOutcome good;
  good.sent = true;
  good.bytesTransferred = 512;
  EXPECT_EQ(DeliveredBytes(Reply::kRefused, good, 512), 0u);
}

// The one sender asks the data guard for every block, whichever operation built it: where the
// disk may not receive data, a block that writes or changes the medium never reaches the backend
// and says why, while blocks that only read still go.
TEST(Send, EveryPathAsksTheDataGuardBeforeTheBackend) {
  testing::ScriptedBackend backend;
  // A non-empty writeRefusal makes the guard refuse blocks that write or change the medium, giving
  // this text as the reason.
  backend.writeRefusal = "sdb1 is mounted on /media/card";
  backend.next.sent = true;
  platform::LineMemo memo;
  MpProcessCtrlSys device;
  device.SetMemoAndFlags(&memo, 0);
  std::vector<std::uint8_t> buffer(512, 0x11);
  // The two 10-byte CDBs carry a transfer length of one block in byte 8; FORMAT UNIT (0x04) moves
  // no data but changes the medium.
  const std::uint8_t write10[16] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::uint8_t format[16] = {0x04};
  const std::uint8_t read10[16] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1};

  EXPECT_FALSE(device.AccessByCdb(0x40, write10, buffer.data(), 512, kDataOut, 5));
  // A refused block leaves the sender's last reply as kRefused and its last outcome unsent.
  EXPECT_EQ(device.Sender().LastReply(), Reply::kRefused);
  EXPECT_FALSE(device.Sender().LastOutcome().sent);
  EXPECT_FALSE(device.AccessByCdb(0x40, format, nullptr, 0, kNoData, 5));
  EXPECT_FALSE(device.ReadWriteSectors(0x40, platform::kOpWrite10, 0, buffer.data(), 512, 5));
  // A null buffer is refused the same way, before anything else is tried.
  EXPECT_FALSE(device.ReadWriteSectors(0x40, platform::kOpWrite10, 0, nullptr, 512, 5));
  EXPECT_TRUE(backend.executed.empty());
  // The refusal is the only line: no system error follows it, as nothing was sent.
  EXPECT_EQ(memo.Lines(),
            (Lines{"Data Out refused: sdb1 is mounted on /media/card; nothing was sent.",
                   "FORMAT UNIT refused: sdb1 is mounted on /media/card; nothing was sent.",
                   "Data Out refused: sdb1 is mounted on /media/card; nothing was sent.",
                   "Data Out refused: sdb1 is mounted on /media/card; nothing was sent."}));

  memo.Clear();
  // Read paths bypass the refusal: these four calls give four executed requests. Verbose is 0 and
  // status is good, so nothing reaches the memo.
  EXPECT_TRUE(device.AccessByCdb(0x40, read10, buffer.data(), 512, kDataIn, 5));
  EXPECT_TRUE(device.ReadWriteSectors(0x40, platform::kOpRead10, 0, buffer.data(), 512, 5));
  EXPECT_NE(device.RequestSense(0x40), nullptr);
  std::string identity;
  EXPECT_TRUE(device.InquiryIdentity(0x40, identity));
  EXPECT_EQ(backend.executed.size(), 4u);
  EXPECT_EQ(device.Sender().LastReply(), Reply::kGood);
  EXPECT_TRUE(memo.Lines().empty());

  // Where the disk may receive data, the same blocks go out.
  backend.writeRefusal.clear();
  // With the reason cleared, the guard lets writes through; the cleared list then holds only the
  // two write requests below.
  backend.executed.clear();
  EXPECT_TRUE(device.AccessByCdb(0x40, write10, buffer.data(), 512, kDataOut, 5));
  EXPECT_TRUE(device.ReadWriteSectors(0x40, platform::kOpWrite10, 0, buffer.data(), 512, 5));
  ASSERT_EQ(backend.executed.size(), 2u);
  EXPECT_EQ(backend.executed[0].direction, platform::DataDirection::kOut);
  EXPECT_EQ(backend.executed[1].direction, platform::DataDirection::kOut);
}

}  // namespace
}  // namespace brevan::device
