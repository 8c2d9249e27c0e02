/*
 * Tests the standard SCSI commands of MpProcessCtrlSys against simulated readers. Each Open adds a
 * reader from a profile, attaches the LineMemo, opens that drive by name and clears the
 * simulator's command record, so sim.Commands() holds only what the test's own calls sent. Tests
 * compare the recorded CDBs, lengths, directions, timeouts and pass-through styles with the
 * outputs and the memo. The memo stays empty when the reader itself answered, and receives the
 * error number and text once the device is gone.
 */
#include <gtest/gtest.h>

#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"
#include "platform/trace.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/trace_lines.h"

namespace brevan::device {
namespace {

using platform::DataDirection;
using platform::PassThroughStyle;
using platform::sim::SimProfile;

// Copies the "plain" profile and sets its card's last LBA, so a test can choose the capacity. The
// card is dereferenced, so "plain" must carry one.
SimProfile CardOf(std::uint32_t lastLba) {
  SimProfile p = *platform::sim::FindSimProfile("plain");
  p.card->lastLba = lastLba;
  return p;
}

class StandardCommands : public testing::SimFixture {
 protected:
  void Open(const std::string& profile) { Open(*platform::sim::FindSimProfile(profile)); }
  // May run several times in one test, each time adding a new reader. Tests that loop close the
  // previous handle themselves before the next Open, and the destructor closes only the last one.
  void Open(const SimProfile& profile) {
    const std::string drive = Add(profile);
    device.SetMemoAndFlags(&memo, 0);
    ASSERT_TRUE(device.OpenDrive(kOpenByName, 0, drive, handle));
    sim.ClearCommands();
  }
  ~StandardCommands() override { device.CloseDrive(handle); }

  platform::LineMemo memo;
  MpProcessCtrlSys device;
  platform::DriveHandle handle = platform::kEmptyHandle;
};

// READ CAPACITY goes out as a 16-byte block whose only non-zero byte is 0x25, with an 8-byte
// reply. A last LBA of 0xFFFFFF lies above the 0x400000 boundary, so the unit becomes 1 and
// HighCapacity 1.
TEST_F(StandardCommands, ReadCapacitySendsItsBlockAndSetsTheUnit) {
  Open("brevan");
  std::uint32_t lastLba = 0, blockLength = 0;
  testing::TraceLines trace;
  ASSERT_TRUE(device.ReadCapacity(handle, lastLba, blockLength));
  EXPECT_EQ(trace.lines, std::vector<std::string>{"Get CardCapacity"});
  EXPECT_EQ(lastLba, 0xFFFFFFu);
  EXPECT_EQ(blockLength, 512u);
  EXPECT_EQ(device.AddressingUnit(), 1u);
  EXPECT_EQ(device.HighCapacity(), 1);
  const auto commands = sim.Commands();
  ASSERT_EQ(commands.size(), 1u);
  const std::array<std::uint8_t, 16> cdb{0x25};
  EXPECT_EQ(commands[0].cdb, cdb);
  EXPECT_EQ(commands[0].cdbLength, 16);
  EXPECT_EQ(commands[0].direction, DataDirection::kIn);
  EXPECT_EQ(commands[0].length, 8u);
  EXPECT_EQ(commands[0].timeoutSeconds, 5u);
  EXPECT_EQ(commands[0].style, PassThroughStyle::kBuffered);
}

// At last LBA 0x400000 the unit stays 512 and the flag 0, while one sector more switches to unit 1
// and flag 1. The transfer address is divided by the unit: 0x7800 is 30720, and 30720 / 512 = 60,
// but with unit 1 it stays 0x7800.
TEST_F(StandardCommands, AddressingUnitAtTheTwoGigabyteBoundary) {
  struct Case {
    std::uint32_t lastLba;
    std::uint32_t unit;
    std::uint8_t flag;
    std::uint32_t tagBlock;
  } cases[] = {{0x400000, 512, 0, 60}, {0x400001, 1, 1, 0x7800}, {0x1FFFFF, 512, 0, 60}};
  for (const auto& c : cases) {
    EXPECT_EQ(device.SetAddressingUnit(c.lastLba), c.flag);
    EXPECT_EQ(device.AddressingUnit(), c.unit);
  }
  for (const auto& c : cases) {
    // ReadCapacity on each fresh reader sets the unit from that card before the read at 0x7800, so
    // the address sent reflects the card's capacity.
    Open(CardOf(c.lastLba));
    std::uint32_t lastLba = 0, blockLength = 0;
    ASSERT_TRUE(device.ReadCapacity(handle, lastLba, blockLength));
    std::vector<std::uint8_t> buffer(512);
    ASSERT_TRUE(device.ReadWriteSectors(handle, 0x28, 0x7800, buffer.data(), 512, 9));
    EXPECT_EQ(Lba(sim.Commands().back()), c.tagBlock) << std::hex << c.lastLba;
    device.CloseDrive(handle);
  }
}

TEST_F(StandardCommands, EmptyReaderAndZeroCapacityFailWithOutputsZeroAndUnitKept) {
  // A reader without a card refuses the command; a card that answers 0 has no capacity either.
  for (const SimProfile& profile : {*platform::sim::FindSimProfile("empty"), CardOf(0)}) {
    Open(profile);
    // The outputs start at 1 so the test can see that a failure writes 0 into them. The unit then
    // reads 1, not 512, after each failure.
    std::uint32_t lastLba = 1, blockLength = 1;
    testing::TraceLines trace;
    EXPECT_FALSE(device.ReadCapacity(handle, lastLba, blockLength)) << profile.name;
    EXPECT_EQ(lastLba, 0u) << profile.name;
    EXPECT_EQ(blockLength, 0u) << profile.name;
    EXPECT_EQ(device.AddressingUnit(), 1u) << profile.name;
    EXPECT_EQ(trace.lines, std::vector<std::string>{"Get CardCapacity"}) << profile.name;
    // The reader answered; it is no system error, so nothing is logged.
    EXPECT_TRUE(memo.Lines().empty()) << profile.name;
    device.CloseDrive(handle);
  }
}

TEST_F(StandardCommands, ReadCapacityOfAVanishedDeviceLogsTheSystemError) {
  Open("brevan");
  // With the first reader the simulator added gone, the command cannot be sent. The memo gets the
  // system error number and then its text.
  sim.Unplug("sim0");
  std::uint32_t lastLba = 0, blockLength = 0;
  EXPECT_FALSE(device.ReadCapacity(handle, lastLba, blockLength));
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"19", "No such device"}));
}

// After SetAddressingUnit(0xFFFFFF) the unit is 1, so the address goes into CDB bytes 2 to 5
// unchanged, most significant byte first, and byte 8 holds the sector count. For example, 65536 /
// 512 = 128 and 1024 / 512 = 2.
TEST_F(StandardCommands, SectorTransfersBuildTheirBlocks) {
  Open("brevan");
  device.SetAddressingUnit(0xFFFFFF);
  std::vector<std::uint8_t> buffer(70000, 0xA5);

  // A write above 64 KiB sends 64 KiB and says 128 sectors.
  ASSERT_TRUE(device.ReadWriteSectors(handle, 0x2A, 0x00A0B0C0, buffer.data(), 70000, 11));
  // A read of 1024 bytes says 2 sectors and returns what was written.
  std::vector<std::uint8_t> back(1024, 0);
  ASSERT_TRUE(device.ReadWriteSectors(handle, 0x28, 0x00A0B0C0, back.data(), 1024, 12));
  EXPECT_EQ(back, std::vector<std::uint8_t>(1024, 0xA5));
  // Any other opcode moves no data.
  device.ReadWriteSectors(handle, 0x35, 0, nullptr, 0, 13);

  const auto c = sim.Commands();
  ASSERT_EQ(c.size(), 3u);
  // Only bytes 0, 3, 4, 5 and 8 are non-zero: the opcode, 0xA0B0C0 spread over bytes 3 to 5, and
  // the count.
  const std::array<std::uint8_t, 16> write{0x2A, 0, 0x00, 0xA0, 0xB0, 0xC0, 0, 0, 128};
  const std::array<std::uint8_t, 16> read{0x28, 0, 0x00, 0xA0, 0xB0, 0xC0, 0, 0, 2};
  EXPECT_EQ(c[0].cdb, write);
  EXPECT_EQ(c[0].length, 65536u);
  EXPECT_EQ(c[0].direction, DataDirection::kOut);
  EXPECT_EQ(c[0].timeoutSeconds, 11u);
  EXPECT_EQ(c[0].style, PassThroughStyle::kBuffered);
  EXPECT_EQ(c[1].cdb, read);
  EXPECT_EQ(c[1].length, 1024u);
  EXPECT_EQ(c[1].direction, DataDirection::kIn);
  EXPECT_EQ(c[2].direction, DataDirection::kNone);
  EXPECT_TRUE(memo.Lines().empty());  // transfers log nothing
}

TEST_F(StandardCommands, RefusedTransfersFailAndAnInvalidHandleSendsNothing) {
  Open("brevan");
  device.SetAddressingUnit(0xFFFFFF);
  std::vector<std::uint8_t> buffer(512, 0x11);
  // Past the end of the card: the reader answers CHECK CONDITION. What the caller's buffer held
  // is not handed back as if read: it reads as zeros.
  EXPECT_FALSE(device.ReadWriteSectors(handle, 0x28, 0x1000000, buffer.data(), 512, 5));
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(512, 0));
  // 1000 bytes ask for one sector: the 488 bytes the device did not deliver are zeros too.
  std::vector<std::uint8_t> odd(1000, 0x11);
  // The sector count is the byte count divided by 512 and rounded down, so 1000 bytes send 1
  // sector and still succeed.
  EXPECT_TRUE(device.ReadWriteSectors(handle, 0x28, 0, odd.data(), 1000, 5));
  EXPECT_EQ(std::vector<std::uint8_t>(odd.begin() + 512, odd.end()),
            std::vector<std::uint8_t>(488, 0));
  // A read of more than 64 KiB is cut to what one transfer carries; the caller's extra bytes
  // stay untouched.
  std::vector<std::uint8_t> big(70000, 0x11);
  // The read stops at 65536 bytes: byte 65535 is overwritten, while byte 65536 keeps its 0x11.
  EXPECT_TRUE(device.ReadWriteSectors(handle, 0x28, 0, big.data(), 70000, 5));
  EXPECT_EQ(big[65535], 0x00);
  EXPECT_EQ(big[65536], 0x11);
  const auto before = sim.Commands().size();
  // Rejected before anything is sent, so the command record keeps its size.
  EXPECT_FALSE(device.ReadWriteSectors(platform::kInvalidHandle, 0x28, 0, buffer.data(), 512, 5));
  EXPECT_EQ(sim.Commands().size(), before);
}

TEST_F(StandardCommands, InquiryIdentityFromTheProductText) {
  Open("usb-brevan");
  std::string identity;
  // The "usb-brevan" product text yields the identity "2302".
  ASSERT_TRUE(device.InquiryIdentity(handle, identity));
  EXPECT_EQ(identity, "2302");
  const auto c = sim.Commands().back();
  // INQUIRY puts 0x80 in byte 4, yet the transfer recorded is 44 bytes, sent with the direct
  // pass-through style rather than buffered.
  const std::array<std::uint8_t, 16> cdb{0x12, 0, 0, 0, 0x80};
  EXPECT_EQ(c.cdb, cdb);
  EXPECT_EQ(c.length, 44u);
  EXPECT_EQ(c.timeoutSeconds, 5u);
  EXPECT_EQ(c.direction, DataDirection::kIn);
  EXPECT_EQ(c.style, PassThroughStyle::kDirect);
}

TEST_F(StandardCommands, InquiryIdentityIsNullForOtherProductTexts) {
  for (const char* product : {"Card Reader", "SD23-Brevan-", "  AB2302-Brevan-Rd", "X"}) {
    SimProfile p = *platform::sim::FindSimProfile("plain");
    p.product = product;
    Open(p);
    std::string identity = "old";
    // The call succeeds for every product text. Where no identity is found, the old value is
    // replaced with "NULL" rather than the call failing, and only the leading-spaces text here
    // yields "2302".
    EXPECT_TRUE(device.InquiryIdentity(handle, identity)) << product;
    EXPECT_EQ(identity, std::string(product) == "  AB2302-Brevan-Rd" ? "2302" : "NULL") << product;
    device.CloseDrive(handle);
  }
}

TEST_F(StandardCommands, RequestSenseHandsOverTheSenseOfTheLastFailure) {
  Open("empty");
  const std::uint8_t cdb[16] = {0x28};
  std::uint8_t buffer[512];
  // AccessByCdb sends the raw READ block. On a reader with no card it fails, which leaves sense
  // data for RequestSense to fetch.
  EXPECT_FALSE(device.AccessByCdb(handle, cdb, buffer, 512, kDataIn, 5));
  const std::uint8_t* sense = device.RequestSense(handle);
  ASSERT_NE(sense, nullptr);
  EXPECT_EQ(sense[0], 0x70);
  EXPECT_EQ(sense[2], 0x02);   // NOT READY
  EXPECT_EQ(sense[12], 0x3A);  // medium not present
  const auto c = sim.Commands().back();
  // REQUEST SENSE with 18 in byte 4, matching the 18-byte transfer and a 10-second timeout.
  const std::array<std::uint8_t, 16> block{0x03, 0, 0, 0, 18};
  EXPECT_EQ(c.cdb, block);
  EXPECT_EQ(c.length, 18u);
  EXPECT_EQ(c.timeoutSeconds, 10u);

  // Once the reader is gone, no sense can be fetched and RequestSense returns nullptr.
  sim.Unplug("sim0");
  EXPECT_EQ(device.RequestSense(handle), nullptr);
}

}  // namespace
}  // namespace brevan::device
