#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "device/mp_process_ctrl_sys.h"
#include "device/vendor_query.h"
#include "platform/trace.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/trace_lines.h"

namespace brevan::device {
namespace {

using platform::sim::SimProfile;

class InsideTag : public testing::SimFixture {
 protected:
  // Opens a reader of the profile, reads its capacity and runs the sequence.
  int Run(const SimProfile& profile) { return RunOn(Add(profile)); }
  int Run(const std::string& profile) { return Run(*platform::sim::FindSimProfile(profile)); }
  int RunOn(const std::string& drive) {
    platform::DriveHandle handle = platform::kEmptyHandle;
    EXPECT_TRUE(device.OpenDrive(kOpenByName, 0, drive, handle));
    std::uint32_t lastLba = 0, blockLength = 0;
    EXPECT_TRUE(device.ReadCapacity(handle, lastLba, blockLength));
    sim.ClearCommands();
    const std::uint64_t start = loop.Now();
    const int result = device.ReadInsideTag(handle, lastLba, index);
    pausedMs = loop.Now() - start;
    device.CloseDrive(handle);
    return result;
  }

  // Block addresses of the READ(10) commands, in order.
  std::vector<std::uint32_t> Reads() const {
    std::vector<std::uint32_t> lbas;
    for (const auto& c : CommandsWith(0x28)) lbas.push_back(Lba(c));
    return lbas;
  }
  int CountReadsAt(std::uint32_t lba) const {
    const auto r = Reads();
    return static_cast<int>(std::count(r.begin(), r.end(), lba));
  }

  MpProcessCtrlSys device;
  std::uint8_t index = 0xEE;
  std::uint64_t pausedMs = 0;
};

TEST_F(InsideTag, IdentifiedOnTheFirstAttempt) {
  EXPECT_EQ(Run("brevan"), kTagIdentified);
  EXPECT_EQ(index, 1);
  // Probe, three knocks, the pattern read, then one tag try: 0, tag, tag.
  EXPECT_EQ(Reads(),
            (std::vector<std::uint32_t>{0, 0x10000, 0x60000, 0x80000, 0, 0, 0x7800, 0x7800}));
  std::vector<std::uint32_t> timeouts;
  for (const auto& c : CommandsWith(0x28)) {
    EXPECT_EQ(c.length, 4096u);
    EXPECT_EQ(c.cdb[8], 8);
    timeouts.push_back(c.timeoutSeconds);
  }
  EXPECT_EQ(timeouts, (std::vector<std::uint32_t>{48, 48, 48, 48, 48, 30, 30, 30}));
  // The last identification sector is kept in the dump file.
  std::ifstream dump(dir / "123.bin", std::ios::binary);
  std::string sector((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
  ASSERT_EQ(sector.size(), 512u);
  EXPECT_EQ(sector.substr(0, 14), "20101K07_00001");
}

TEST_F(InsideTag, KnockAndTagBlocksFollowTheAddressingUnit) {
  struct Case {
    std::uint32_t lastLba;
    std::vector<std::uint32_t> knocks;
    std::uint32_t tag;
  } cases[] = {{0x400000, {0x80, 0x300, 0x400}, 0x3C},
               {0x400001, {0x10000, 0x60000, 0x80000}, 0x7800}};
  for (const auto& c : cases) {
    SimProfile p = *platform::sim::FindSimProfile("brevan");
    p.card->lastLba = c.lastLba;
    EXPECT_EQ(Run(p), kTagIdentified) << std::hex << c.lastLba;
    const auto reads = Reads();
    ASSERT_GE(reads.size(), 8u);
    EXPECT_EQ(std::vector<std::uint32_t>(reads.begin() + 1, reads.begin() + 4), c.knocks);
    EXPECT_EQ(reads[6], c.tag);
    EXPECT_EQ(reads[7], c.tag);
  }
}

TEST_F(InsideTag, SecondAttemptAfterTwoKnockRounds) {
  EXPECT_EQ(Run("second-try"), kTagIdentified);
  EXPECT_EQ(index, 10);
  EXPECT_EQ(CountReadsAt(0x10000), 2);
  EXPECT_EQ(CountReadsAt(0x7800), 2 * 4);  // three tries of the first round, one of the second
}

TEST_F(InsideTag, NeverIdentifiedAfterThreeAttemptsAndNineTries) {
  testing::TraceLines trace;
  EXPECT_EQ(Run("plain"), kTagNotIdentified);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(CountReadsAt(0x10000), 3);
  EXPECT_EQ(CountReadsAt(0x7800), 18);
  // The dump file is rewritten on every tag try.
  EXPECT_EQ(std::count(trace.lines.begin(), trace.lines.end(), (dir / "123.bin").string()), 9);
  // Each attempt pauses 3 x 100 + 200 + 200 + 200 (zeros fail the pattern) + 3 x 100 ms.
  EXPECT_EQ(pausedMs, 3u * 1200u);
}

TEST_F(InsideTag, ThePatternReadPausesOnceMoreOnlyWhenNoByteIsInPlace) {
  struct Case {
    std::array<std::uint8_t, 4> head;  // the first bytes at card address 0
    bool readFails;
    std::uint64_t pauseMs;  // from the pattern read to the tag try's first read
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, false, 400},
      {{0xAA, 0x55, 0xAA, 0x55}, false, 400},  // the pattern's bytes, none in its place
      {{0x55, 0xAA, 0x55, 0xAA}, false, 200},
      {{0x55, 0x00, 0x00, 0x00}, false, 200},  // one byte in place is enough
      {{0x00, 0x00, 0x00, 0xAA}, false, 200},
      // A pattern read that fails pauses not at all.
      {{0x00, 0x00, 0x00, 0x00}, true, 0},
  };
  for (const auto& c : cases) {
    const std::string drive = Add("brevan");
    sim.WithReader(drive, [&c](platform::sim::SimReader& reader) {
      std::array<std::uint8_t, 512> sector{};
      std::copy(c.head.begin(), c.head.end(), sector.begin());
      reader.Card()->Write(0, 1, sector.data());
    });
    // Commands to the reader: 1 capacity, 2 probe, 3-5 knocks, 6 the pattern read.
    if (c.readFails) sim.SetFault(drive, {platform::sim::SimFaultKind::kFail, 6});
    EXPECT_EQ(RunOn(drive), kTagIdentified);
    const auto reads = CommandsWith(0x28);
    ASSERT_GE(reads.size(), 6u);
    EXPECT_EQ(Lba(reads[4]), 0u);
    EXPECT_EQ(reads[5].timeMs - reads[4].timeMs, c.pauseMs)
        << std::hex << int{c.head[0]} << int{c.head[1]} << int{c.head[2]} << int{c.head[3]}
        << " read fails " << c.readFails;
  }
}

TEST_F(InsideTag, ProbeFailureEndsBeforeAnyKnock) {
  EXPECT_EQ(Run("probe-fail"), kTagReadFailed);
  EXPECT_EQ(Reads(), (std::vector<std::uint32_t>{0, 0}));  // read once more, then give up
  EXPECT_EQ(index, 0);
}

TEST_F(InsideTag, ASingleFailedKnockReadIsReadOnceMore) {
  const std::string drive = Add("brevan");
  // Command 1 is the probe; command 2, the first knock, fails once.
  sim.SetFault(drive, {platform::sim::SimFaultKind::kFail, 2});
  platform::DriveHandle handle = platform::kEmptyHandle;
  ASSERT_TRUE(device.OpenDrive(kOpenByName, 0, drive, handle));
  EXPECT_EQ(device.ReadInsideTag(handle, 0xFFFFFF, index), kTagIdentified);
  EXPECT_EQ(index, 1);
  const auto reads = Reads();
  ASSERT_GE(reads.size(), 5u);
  EXPECT_EQ(std::vector<std::uint32_t>(reads.begin(), reads.begin() + 5),
            (std::vector<std::uint32_t>{0, 0x10000, 0x10000, 0x60000, 0x80000}));
  device.CloseDrive(handle);
}

TEST_F(InsideTag, VanishingAndTimingOutDevicesEndWithThree) {
  EXPECT_EQ(Run("vanish"), kTagReadFailed);
  // Gone after the second knock: the third is tried twice and nothing is read after it.
  EXPECT_EQ(CountReadsAt(0x80000), 2);
  EXPECT_EQ(CountReadsAt(0x7800), 0);
  EXPECT_EQ(Run("timeout"), kTagReadFailed);
  EXPECT_EQ(index, 0);
}

TEST_F(InsideTag, NoHandleGivesSevenAndSendsNothing) {
  EXPECT_EQ(device.ReadInsideTag(platform::kEmptyHandle, 0xFFFFFF, index), kTagNoHandle);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(device.AddressingUnit(), 1u);  // set from the capacity before anything else
  EXPECT_TRUE(sim.Commands().empty());
}

TEST_F(InsideTag, AFailedTagReadIsIgnored) {
  const std::string drive = Add("brevan");
  platform::DriveHandle handle = platform::kEmptyHandle;
  ASSERT_TRUE(device.OpenDrive(kOpenByName, 0, drive, handle));
  // 1 probe, 2-4 knocks, 5 pattern read, 6 tag try's read at 0, 7 first tag read: it fails,
  // and the second tag read still delivers the code within the same try.
  sim.SetFault(drive, {platform::sim::SimFaultKind::kFail, 7});
  EXPECT_EQ(device.ReadInsideTag(handle, 0xFFFFFF, index), kTagIdentified);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(CountReadsAt(0x7800), 2);
  device.CloseDrive(handle);
}

TEST(VendorQuery, BlockAndReplyMark) {
  const auto cdb = VendorQueryCdb();
  const std::array<std::uint8_t, 16> expected{0xCA, 0, 0, 0, 0, 0, 0,    0,
                                              0,    0, 0, 0, 0, 0, 0x42, 0x56};
  EXPECT_EQ(cdb, expected);
  std::array<std::uint8_t, 32> reply{};
  std::memcpy(&reply[16], "23102", 5);
  EXPECT_TRUE(IsMakersReaderReply(reply.data()));
  reply[20] = '3';
  EXPECT_FALSE(IsMakersReaderReply(reply.data()));
}

}  // namespace
}  // namespace brevan::device
