/*
 * Tests SimReader, a simulated card reader that answers SCSI commands according to a profile from
 * FindSimProfile, and SimBackend, which names its readers sim0, sim1 and so on in order of
 * addition. SimBackend hands out handles, records the commands sent, and lets tests unplug, plug,
 * swap cards, mark disks mounted or fixed, and arm faults. Sense data comes back in fixed format,
 * with the key at byte 2 and the ASC at byte 12. In builds the data-in requests that most cases
 * send.
 */
#include "platform/sim/sim_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/sim_backend.h"

namespace brevan::platform::sim {
namespace {

// The CDB bytes are copied to the front of the request's CDB array. A senseWanted of 0 asks for no
// autosense, so any sense waits for REQUEST SENSE.
ScsiRequest In(std::initializer_list<std::uint8_t> cdb, std::uint8_t* buffer, std::uint32_t len,
               std::uint8_t senseWanted = 0) {
  ScsiRequest r;
  std::copy(cdb.begin(), cdb.end(), r.cdb.begin());
  r.direction = DataDirection::kIn;
  r.buffer = buffer;
  r.length = len;
  r.senseWanted = senseWanted;
  return r;
}

// The profile name must exist, because the found profile is dereferenced without a check.
SimReader Reader(const char* profile) {
  return SimReader(*FindSimProfile(profile));
}

// Each case expects CHECK CONDITION with the key and ASC shown. For the past-the-end read, CDB
// byte 2 = 0x01 makes the LBA 0x01000000, which lies beyond the brevan card.
TEST(SimReader, RefusesWhatARealReaderRefuses) {
  struct Case {
    const char* profile;
    std::initializer_list<std::uint8_t> cdb;
    std::uint8_t key, asc;
  } cases[] = {
      {"brevan", {0xC0}, 0x5, 0x20},                       // unknown opcode
      {"brevan", {0xCA, 0, 0, 0, 0, 0, 0, 0}, 0x5, 0x20},  // vendor query to a plain reader
      {"empty", {0x25}, 0x2, 0x3A},                        // no medium
      {"empty", {0x28, 0, 0, 0, 0, 0, 0, 0, 1}, 0x2, 0x3A},
      {"brevan", {0x28, 0, 0x01, 0, 0, 0, 0, 0, 1}, 0x5, 0x21},  // past the end
      {"probe-fail", {0x28, 0, 0, 0, 0, 0, 0, 0, 1}, 0x3, 0x11},
  };
  for (const auto& c : cases) {
    SimReader reader = Reader(c.profile);
    std::uint8_t data[512] = {};
    const ScsiOutcome out = reader.Execute(In(c.cdb, data, 512, 18));
    EXPECT_TRUE(out.sent) << c.profile;
    EXPECT_EQ(out.scsiStatus, 2) << c.profile;
    ASSERT_EQ(out.senseLength, 18) << c.profile;
    EXPECT_EQ(out.sense[2], c.key) << c.profile;
    EXPECT_EQ(out.sense[12], c.asc) << c.profile;
    // Without autosense the sense waits for REQUEST SENSE.
    SimReader again = Reader(c.profile);
    EXPECT_EQ(again.Execute(In(c.cdb, data, 512, 0)).senseLength, 0);
    std::uint8_t sense[18] = {};
    // Opcode 0x03 is REQUEST SENSE, with an allocation length of 18 in CDB byte 4.
    ASSERT_EQ(again.Execute(In({0x03, 0, 0, 0, 18}, sense, 18)).scsiStatus, 0);
    EXPECT_EQ(sense[2], c.key) << c.profile;
    EXPECT_EQ(sense[12], c.asc) << c.profile;
  }
}

// The query is recognised only when the two signature bytes sit at CDB offsets 14 and 15. The
// reply then carries "23102" from byte 16.
TEST(SimReader, AnswersTheVendorQueryAsTheMakersReader) {
  SimReader reader = Reader("usb-brevan");
  std::uint8_t reply[32] = {};
  const auto out =
      reader.Execute(In({0xCA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42, 0x56}, reply, 32));
  EXPECT_EQ(out.scsiStatus, 0);
  EXPECT_EQ(std::memcmp(reply + 16, "23102", 5), 0);
  // Without the signature the query is not recognised.
  std::uint8_t none[32] = {};
  EXPECT_EQ(reader.Execute(In({0xCA}, none, 32)).scsiStatus, 2);
}

TEST(SimReader, EmptyReaderWithTheQuirkReportsA121MegabyteCapacity) {
  SimReader reader = Reader("empty-121");
  std::uint8_t data[8] = {};
  ASSERT_EQ(reader.Execute(In({0x25}, data, 8)).scsiStatus, 0);
  // Bytes 0 to 3 hold the last block address in big-endian order, so 248319 means 248320 blocks.
  EXPECT_EQ((data[0] << 24) | (data[1] << 16) | (data[2] << 8) | data[3], 248319);
}

// SetFault({kind, 2}) leaves the first command good and strikes the second. Afterwards a vanished
// reader stays gone, while the other kinds answer again.
TEST(SimReader, FaultsStrikeTheNthCommand) {
  struct Case {
    SimFaultKind kind;
    bool sent;
    ErrorKind error;
  } cases[] = {{SimFaultKind::kFail, true, ErrorKind::kNone},
               {SimFaultKind::kTimeout, false, ErrorKind::kTimeout},
               {SimFaultKind::kVanish, false, ErrorKind::kNotConnected}};
  for (const auto& c : cases) {
    SimReader reader = Reader("brevan");
    reader.SetFault({c.kind, 2});
    std::uint8_t data[8];
    EXPECT_EQ(reader.Execute(In({0x25}, data, 8)).scsiStatus, 0);
    const ScsiOutcome hit = reader.Execute(In({0x25}, data, 8));
    EXPECT_EQ(hit.sent, c.sent);
    EXPECT_EQ(hit.error.kind, c.error);
    if (c.sent) {
      EXPECT_EQ(hit.scsiStatus, 2);
    }
    const ScsiOutcome after = reader.Execute(In({0x25}, data, 8));
    EXPECT_EQ(after.sent, c.kind != SimFaultKind::kVanish);
  }
}

// The write goes to LBA 0x7800 (CDB byte 4 = 0x78). The knock reads set CDB byte 3 to 0x01, 0x06
// and 0x08, which is LBA 0x10000, 0x60000 and 0x80000. Only that order makes the tag sector
// present the tag in place of the stored data.
TEST(SimReader, WritesAreKeptAndTheTagSectorNeedsTheKnocks) {
  SimReader reader = Reader("brevan");
  std::uint8_t sector[512];
  std::memset(sector, 0x5A, sizeof sector);
  ScsiRequest write = In({0x2A, 0, 0, 0, 0x78, 0, 0, 0, 1}, sector, 512);
  write.direction = DataDirection::kOut;
  ASSERT_EQ(reader.Execute(write).scsiStatus, 0);
  std::uint8_t back[512] = {};
  const std::initializer_list<std::uint8_t> readTag = {0x28, 0, 0, 0, 0x78, 0, 0, 0, 1};
  ASSERT_EQ(reader.Execute(In(readTag, back, 512)).scsiStatus, 0);
  EXPECT_EQ(back[0], 0x5A);  // no knocks: the stored data
  for (std::uint8_t b : {0x01, 0x06, 0x08}) {
    ASSERT_EQ(reader.Execute(In({0x28, 0, 0, b, 0, 0, 0, 0, 1}, back, 512)).scsiStatus, 0);
  }
  ASSERT_EQ(reader.Execute(In(readTag, back, 512)).scsiStatus, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 14), "20101K07_00001");
  // A knock series in the wrong order presents nothing.
  SimReader other = Reader("brevan");
  for (std::uint8_t b : {0x06, 0x01, 0x08}) {
    other.Execute(In({0x28, 0, 0, b, 0, 0, 0, 0, 1}, back, 512));
  }
  other.Execute(In(readTag, back, 512));
  // Before this, back held the tag from the first reader, so a zero here shows that the tag was
  // not presented.
  EXPECT_EQ(back[0], 0);
}

// storedSectors caps how many distinct sectors may be written. Writing sectors 0 to 2 keeps three,
// and writing 2 and 3 adds one, making four. Writing 2 to 4 would add sector 4 as a fifth.
TEST(SimReader, ACardFullOfWrittenSectorsRefusesNewOnesButTakesOldOnes) {
  SimProfile profile = *FindSimProfile("plain");
  profile.card->storedSectors = 4;
  SimReader reader(profile);
  std::uint8_t data[3 * 512] = {};
  auto write = [&](std::uint8_t lba, std::uint8_t blocks) {
    // data holds three sectors, so blocks must not exceed 3.
    ScsiRequest r = In({0x2A, 0, 0, 0, 0, lba, 0, 0, blocks}, data, blocks * 512u);
    r.direction = DataDirection::kOut;
    return reader.Execute(r).scsiStatus;
  };
  EXPECT_EQ(write(0, 3), 0);
  EXPECT_EQ(write(2, 2), 0);  // one new sector: four kept
  EXPECT_EQ(write(2, 3), 2);  // a fifth would not fit: nothing is written
  EXPECT_EQ(write(0, 3), 0);  // rewriting what is kept still works
}

TEST(SimReader, AHostBufferShorterThanTheCommandIsRefused) {
  SimReader reader = Reader("brevan");
  std::uint8_t small[512];
  // Two blocks need 1024 bytes but only 512 are offered, so the reader answers CHECK CONDITION.
  EXPECT_EQ(reader.Execute(In({0x28, 0, 0, 0, 0, 0, 0, 0, 2}, small, 512)).scsiStatus, 2);
}

// An unplugged reader drops out of the list, and its open handle reports kNotConnected. A fresh
// Open fails and leaves the reason in LastError, yet Close on the stale handle still succeeds.
TEST(SimBackend, UnpluggedReadersDisappearAndTheirHandlesFail) {
  SimBackend sim;
  const std::string a = sim.AddReader(*FindSimProfile("brevan"));
  const std::string b = sim.AddReader(*FindSimProfile("empty"));
  EXPECT_EQ(sim.ListRemovableDrives(), (std::vector<std::string>{"sim0", "sim1"}));
  const DriveHandle h = sim.Open(sim.DrivePath(a));
  ASSERT_NE(h, kInvalidHandle);
  EXPECT_TRUE(sim.Unplug(a));
  EXPECT_EQ(sim.ListRemovableDrives(), std::vector<std::string>{"sim1"});
  ScsiRequest r;
  r.handle = h;
  const ScsiOutcome out = sim.Execute(r);
  EXPECT_EQ(out.error.kind, ErrorKind::kNotConnected);
  EXPECT_EQ(sim.Open(sim.DrivePath(a)), kInvalidHandle);
  EXPECT_EQ(sim.LastError().kind, ErrorKind::kNotConnected);
  EXPECT_TRUE(sim.Close(h));
  // Drive 0 is the machine's system disk, never a reader.
  EXPECT_EQ(sim.Open(sim.PhysicalDrivePath(0)), kInvalidHandle);
  // PhysicalDrivePath(n) names reader n - 1 for n of 1 or more, so 1 gives sim0 and 2 gives sim1.
  EXPECT_EQ(sim.PhysicalDrivePath(1), sim.DrivePath(a));
  EXPECT_EQ(sim.PhysicalDrivePath(2), sim.DrivePath(b));

  // Cards come and go in a reader that stays.
  const DriveHandle hb = sim.Open(sim.DrivePath(b));
  std::uint8_t data[8] = {};
  ScsiRequest capacity = In({0x25}, data, 8);
  capacity.handle = hb;
  EXPECT_EQ(sim.Execute(capacity).scsiStatus, 2);
  ASSERT_TRUE(sim.InsertCard(b, *FindSimProfile("qj")));
  EXPECT_EQ(sim.Execute(capacity).scsiStatus, 0);
  ASSERT_TRUE(sim.RemoveCard(b));
  EXPECT_EQ(sim.Execute(capacity).scsiStatus, 2);
  // Four commands are recorded: the one sent on the unplugged reader's handle and the three READ
  // CAPACITY to sim1.
  EXPECT_EQ(sim.Commands().size(), 4u);
  EXPECT_EQ(sim.Commands()[1].drive, "sim1");
  sim.Close(hb);
}

// Both the fixed and the mounted profile are opened below; only the fixed one is left out of the
// list, though HasDrive still finds it.
TEST(SimBackend, MountedAndFixedDisksRefuseDataAndFixedOnesAreNotListed) {
  SimBackend sim;
  const std::string card = sim.AddReader(*FindSimProfile("brevan"));
  const std::string mounted = sim.AddReader(*FindSimProfile("mounted"));
  const std::string fixed = sim.AddReader(*FindSimProfile("fixed"));
  EXPECT_EQ(sim.ListRemovableDrives(), (std::vector<std::string>{"sim0", "sim1"}));
  EXPECT_TRUE(sim.HasDrive(fixed));

  struct Case {
    std::string drive;
    const char* refusal;
  } cases[] = {{card, ""},
               {mounted, "sim1 holds a mounted file system"},
               {fixed, "sim2 is not a removable disk"}};
  for (const auto& c : cases) {
    const DriveHandle h = sim.Open(sim.DrivePath(c.drive));
    ASSERT_NE(h, kInvalidHandle);
    std::string why = "unchanged";
    EXPECT_EQ(sim.DataWriteAllowed(h, &why), std::string(c.refusal).empty()) << c.drive;
    // When the data write is allowed, the reason is cleared to empty, so "unchanged" does not
    // survive for the card.
    EXPECT_EQ(why, c.refusal);
    sim.Close(h);
  }

  // Tests and scripts change how the system sees a disk while it is open.
  const DriveHandle h = sim.Open(sim.DrivePath(card));
  std::string why;
  // DataWriteAllowed checks the current state on each call, so changes made while the handle is
  // open count at once.
  ASSERT_TRUE(sim.SetMounted(card, true));
  EXPECT_FALSE(sim.DataWriteAllowed(h, &why));
  EXPECT_EQ(why, "sim0 holds a mounted file system");
  ASSERT_TRUE(sim.SetMounted(card, false));
  ASSERT_TRUE(sim.SetRemovable(card, false));
  EXPECT_FALSE(sim.DataWriteAllowed(h, &why));
  EXPECT_EQ(sim.ListRemovableDrives(), std::vector<std::string>{"sim1"});
  sim.Close(h);
  // Once the handle is closed, the refusal reason becomes "the drive is not open".
  EXPECT_FALSE(sim.DataWriteAllowed(h, &why));
  EXPECT_EQ(why, "the drive is not open");
  EXPECT_FALSE(sim.SetMounted("sim9", true));
}

// Plug returns false for a drive that is present or unknown. The loop loses the reader once by
// Unplug and once by a vanish fault, and each time only a handle opened after Plug reaches the
// reader again.
TEST(SimBackend, AReaderPluggedBackInAnswersOnNewHandlesOnly) {
  SimBackend sim;
  const std::string drive = sim.AddReader(*FindSimProfile("brevan"));
  EXPECT_FALSE(sim.Plug(drive));  // still there: nothing to plug in
  EXPECT_FALSE(sim.Plug("sim7"));
  std::uint8_t data[8] = {};
  ScsiRequest capacity = In({0x25}, data, 8);
  for (const bool vanish : {false, true}) {
    capacity.handle = sim.Open(sim.DrivePath(drive));
    ASSERT_NE(capacity.handle, kInvalidHandle);
    const DriveHandle before = capacity.handle;
    if (vanish) {
      // The next command the reader receives makes it vanish.
      sim.WithReader(drive, [](SimReader& r) {
        // Counts start at 1, so CommandCount() + 1 strikes the very next command.
        r.SetFault({SimFaultKind::kVanish, r.CommandCount() + 1});
      });
      EXPECT_EQ(sim.Execute(capacity).error.kind, ErrorKind::kNotConnected);
    } else {
      ASSERT_TRUE(sim.Unplug(drive));
    }
    EXPECT_TRUE(sim.ListRemovableDrives().empty());
    ASSERT_TRUE(sim.Plug(drive));
    EXPECT_EQ(sim.ListRemovableDrives(), std::vector<std::string>{drive});
    // The old handle belongs to the device that went away.
    EXPECT_EQ(sim.Execute(capacity).error.kind, ErrorKind::kNotConnected);
    EXPECT_TRUE(sim.Close(before));
    capacity.handle = sim.Open(sim.DrivePath(drive));
    ASSERT_NE(capacity.handle, kInvalidHandle);
    const ScsiOutcome out = sim.Execute(capacity);
    EXPECT_TRUE(out.sent);
    EXPECT_EQ(out.scsiStatus, 0);  // with the card it held
    EXPECT_TRUE(sim.Close(capacity.handle));
  }
}

}  // namespace
}  // namespace brevan::platform::sim

namespace brevan::platform::sim {
namespace {

// A simulator that runs for hours keeps only its recent commands: the record is a ring.
TEST(SimBackend, TheCommandRecordKeepsTheMostRecentCommandsOnly) {
  // The record is bounded: after limit + 5 commands, the oldest kept command is number 5. Lowering
  // the limit trims to the newest at once, and a limit of 0 still keeps one command.
  SimBackend sim;
  const std::string drive = sim.AddReader(*FindSimProfile("brevan"));
  const DriveHandle h = sim.Open(sim.DrivePath(drive));
  ASSERT_NE(h, kInvalidHandle);
  auto send = [&](std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      ScsiRequest r;
      r.handle = h;
      r.cdb[0] = 0x00;
      // Only the low 16 bits of i fit in CDB bytes 2 and 3, so the expected numbers are masked
      // with 0xFFFF.
      r.cdb[2] = static_cast<std::uint8_t>(i >> 8);  // numbered, so the kept ones show
      r.cdb[3] = static_cast<std::uint8_t>(i);
      sim.Execute(r);
    }
  };
  // Rebuilds the 16-bit number written by send.
  auto number = [](const SimCommand& c) { return c.cdb[2] << 8 | c.cdb[3]; };

  send(SimBackend::kDefaultCommandRecordLimit + 5);
  auto kept = sim.Commands();
  ASSERT_EQ(kept.size(), SimBackend::kDefaultCommandRecordLimit);
  EXPECT_EQ(number(kept.front()), 5);
  EXPECT_EQ(number(kept.back()), (SimBackend::kDefaultCommandRecordLimit + 4) & 0xFFFF);

  // A smaller bound drops the oldest at once, and then keeps to itself.
  sim.SetCommandRecordLimit(3);
  kept = sim.Commands();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(number(kept.back()), (SimBackend::kDefaultCommandRecordLimit + 4) & 0xFFFF);
  sim.ClearCommands();
  send(5);
  kept = sim.Commands();
  ASSERT_EQ(kept.size(), 3u);
  // After ClearCommands, five sends under a limit of 3 keep numbers 2, 3 and 4.
  EXPECT_EQ(number(kept[0]), 2);
  EXPECT_EQ(number(kept[2]), 4);
  sim.SetCommandRecordLimit(0);  // still keeps the last one
  ASSERT_EQ(sim.Commands().size(), 1u);
  EXPECT_EQ(number(sim.Commands()[0]), 4);
  sim.Close(h);
}

}  // namespace
}  // namespace brevan::platform::sim
