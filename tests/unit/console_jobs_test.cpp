// The console's job handler on the simulated reader: every command block it sends, where its
// transfers land on small and large cards, its memo lines, dump files and results.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/console_job.h"
#include "tests/support/console_fixture.h"

namespace brevan::console {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using platform::DataDirection;

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes that differ from sector to sector, so a chunk read from the wrong place shows.
std::vector<std::uint8_t> Numbered(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i / 512 + i);
  return bytes;
}

class ConsoleJobs : public testing::ConsoleJobFixture {
 protected:
  std::string InDir(const std::string& name) const { return (fs::current_path() / name).string(); }
};

TEST_F(ConsoleJobs, ReadCutsChunksOf128BlocksInTheCardsOwnAddressing) {
  struct Case {
    const char* profile;
    std::uint32_t firstLba;  // card address 0x1000 in the card's unit
  } cases[] = {{"brevan-small", 0x1000 / 512}, {"brevan", 0x1000}};
  for (const auto& c : cases) {
    Open(c.profile);
    KnowCapacity();
    const std::vector<std::uint8_t> onCard = Numbered(129 * 512, 3);
    PutSectors(c.firstLba, onCard);
    memo.AppendLine("earlier line");
    UseBuffer(129 * 512);
    job.address = 0x1000;
    job.length = 129 * 512;
    Run(kRead);

    const auto reads = CommandsWith(0x28);
    ASSERT_EQ(reads.size(), 2u) << c.profile;
    EXPECT_EQ(Lba(reads[0]), c.firstLba) << c.profile;
    EXPECT_EQ(reads[0].cdb[8], 128);
    EXPECT_EQ(reads[0].length, 65536u);
    EXPECT_EQ(reads[0].timeoutSeconds, 16u);
    EXPECT_EQ(Lba(reads[1]), c.firstLba + 128) << c.profile;
    EXPECT_EQ(reads[1].cdb[8], 1);
    EXPECT_EQ(reads[1].length, 512u);
    EXPECT_EQ(data, onCard) << c.profile;
    EXPECT_TRUE(job.readResult);
    // The memo starts afresh: the dump paths, the pass's timing, the average, the verdict.
    EXPECT_EQ(memo.Lines(),
              (Lines{InDir("R_LBA_0x1000_Len_0x10200.bin"), InDir("R_Data.bin"),
                     "[0] Access millisecond:7", "Avg Access time: 1  <millisecond : 7.000000 >",
                     "Read mode Pass."}));
    EXPECT_EQ(FileBytes("R_Data.bin"), onCard);
    EXPECT_EQ(FileBytes("R_LBA_0x1000_Len_0x10200.bin"), onCard);
    EXPECT_EQ(job.filesWritten, (Lines{"R_LBA_0x1000_Len_0x10200.bin", "R_Data.bin"}));
    drive.Close();
    fs::remove("R_Data.bin");
  }
}

TEST_F(ConsoleJobs, ReadPassesRepeatTheirTimingAndAverage) {
  Open("brevan");
  KnowCapacity();
  UseBuffer(512);
  job.length = 512;
  job.saveToBin = false;
  job.repeatCount = 3;
  Run(kRead);
  EXPECT_EQ(CommandsWith(0x28).size(), 3u);
  EXPECT_EQ(
      memo.Lines(),
      (Lines{"[0] Access millisecond:7", "[1] Access millisecond:7", "[2] Access millisecond:7",
             "Avg Access time: 3  <millisecond : 7.000000 >", "Read mode Pass."}));
  EXPECT_EQ(job.passMilliseconds, (std::vector<std::uint32_t>{7, 7, 7}));
  EXPECT_FALSE(fs::exists("R_Data.bin"));  // "Save To Bin By Read " cleared: no dumps
}

TEST_F(ConsoleJobs, AReadWhoseDataIsNotKeptLandsEveryChunkInOneChunkOfBuffer) {
  // Nothing looks at the data again: the buffer holds one chunk, every chunk of every pass is
  // still read from its own blocks, and no dump is written even when asked for.
  Open("brevan");
  KnowCapacity();
  const std::vector<std::uint8_t> onCard = Numbered(3 * 65536 + 512, 9);
  PutSectors(0x40, onCard);
  UseBuffer(65536);
  job.address = 0x40;
  job.length = 3 * 65536 + 512;
  job.keepReadData = false;
  job.repeatCount = 2;
  Run(kRead);
  const auto reads = CommandsWith(0x28);
  ASSERT_EQ(reads.size(), 8u);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(Lba(reads[i]), 0x40 + (i % 4) * 128) << i;
  }
  EXPECT_TRUE(job.readResult);
  // The last chunk (one sector) landed at the start, over the third chunk's first sector.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 512, onCard.end() - 512));
  EXPECT_TRUE(std::equal(data.begin() + 512, data.end(), onCard.begin() + 2 * 65536 + 512));
  EXPECT_FALSE(fs::exists("R_Data.bin"));
  EXPECT_TRUE(job.filesWritten.empty());

  // A buffer smaller than one chunk is still refused.
  sim.ClearCommands();
  UseBuffer(512);
  job.length = 1024;
  job.repeatCount = 1;
  Run(kRead);
  EXPECT_TRUE(CommandsWith(0x28).empty());
  EXPECT_EQ(memo.Lines().front(),
            "A transfer of 1024 bytes is longer than the data buffer of 512 bytes; nothing was "
            "sent.");
}

TEST_F(ConsoleJobs, AFailedReadChunkLeavesZerosWhereItWouldHaveLanded) {
  // The buffer holds data a technician set up earlier; the read's second chunk fails. What that
  // chunk's place held must not survive as if read (a later write-back would put it on the
  // card): it reads as zeros, and the chunk before it holds what the card holds.
  Open("brevan");
  KnowCapacity();
  const std::vector<std::uint8_t> onCard = Numbered(2 * 65536, 5);
  PutSectors(0, onCard);
  UseBuffer(3 * 65536);
  std::fill(data.begin(), data.end(), 0x11);
  job.length = 3 * 65536;
  sim.SetFault(name, {platform::sim::SimFaultKind::kFail, 6});  // the read's second chunk
  Run(kRead);
  ASSERT_EQ(CommandsWith(0x28).size(), 2u);
  EXPECT_FALSE(job.readResult);
  EXPECT_TRUE(job.failed);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 65536),
            std::vector<std::uint8_t>(onCard.begin(), onCard.begin() + 65536));
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 65536, data.begin() + 2 * 65536),
            std::vector<std::uint8_t>(65536, 0));
  EXPECT_FALSE(fs::exists("R_Data.bin"));  // a failed pass dumps nothing
}

TEST_F(ConsoleJobs, NoPassesGiveAnAverageOfZero) {
  // Before any Read Capacity nothing is sent and the memo is kept; a repeat count of 0 after
  // one sends nothing either. Neither divides by zero.
  Open("brevan");
  memo.AppendLine("earlier line");
  UseBuffer(512);
  job.length = 512;
  Run(kRead);
  EXPECT_TRUE(sim.Commands().empty());
  EXPECT_EQ(memo.Lines(), (Lines{"earlier line", "Avg Access time: 0  <millisecond : 0.000000 >",
                                 "Read mode Fail."}));

  KnowCapacity();
  job.repeatCount = 0;
  Run(kWrite);
  EXPECT_TRUE(CommandsWith(0x2A).empty());
  EXPECT_EQ(memo.Lines(),
            (Lines{"Avg Access time: 0  <millisecond : 0.000000 >", "Write mode Fail."}));
}

TEST_F(ConsoleJobs, WriteSendsWholeSectorsFromTheBufferAndPadsWithZeros) {
  struct Case {
    const char* profile;
    std::uint64_t address;
    std::uint32_t lba;
  } cases[] = {{"brevan-small", 0x20000, 0x100}, {"brevan", 0x20000, 0x20000}};
  for (const auto& c : cases) {
    Open(c.profile);
    KnowCapacity();
    // 1000 bytes of data: two sectors go out, the second ending in 24 zeros.
    UseBuffer(1000);
    std::fill(data.begin(), data.end(), 0x5A);
    job.address = c.address;
    job.length = 1000;
    Run(kWrite);
    const auto writes = CommandsWith(0x2A);
    ASSERT_EQ(writes.size(), 1u) << c.profile;
    EXPECT_EQ(Lba(writes[0]), c.lba) << c.profile;
    EXPECT_EQ(writes[0].cdb[8], 2);
    EXPECT_EQ(writes[0].direction, DataDirection::kOut);
    std::vector<std::uint8_t> expected(1024, 0x5A);
    std::fill(expected.begin() + 1000, expected.end(), 0);
    EXPECT_EQ(CardSectors(c.lba, 2), expected) << c.profile;
    EXPECT_EQ(memo.Lines(),
              (Lines{"[0] Access millisecond:7", "Avg Access time: 1  <millisecond : 7.000000 >",
                     "Write mode Pass."}));
    drive.Close();
  }
}

TEST_F(ConsoleJobs, ATransferLongerThanTheBufferIsRefusedBeforeAnythingIsSent) {
  Open("brevan");
  KnowCapacity();
  struct Case {
    int index;
    const char* verdict;
  } cases[] = {{kWrite, "Write mode Fail."}, {kRead, "Read mode Fail."}};
  for (const auto& c : cases) {
    UseBuffer(1024);  // a loaded file of two sectors
    job.length = 4096;
    Run(c.index);
    EXPECT_TRUE(sim.Commands().empty()) << c.verdict;
    EXPECT_EQ(memo.Lines(),
              (Lines{"A transfer of 4096 bytes is longer than the data buffer of 1024 bytes; "
                     "nothing was sent.",
                     c.verdict}));
  }
  // A command block's data phase is held to the buffer as well.
  job.length = 2048;
  job.direction = device::kDataIn;
  job.cdb = {0x28, 0, 0, 0, 0, 0, 0, 0, 4};
  Run(kCdbDefine);
  EXPECT_TRUE(sim.Commands().empty());
  EXPECT_EQ(memo.Lines().back(), "CDB mode Fail.");
}

TEST_F(ConsoleJobs, BlocksBeyondTheCommandsBlockFieldAreNeverWrappedToTheStart) {
  Open("brevan");
  KnowCapacity();
  UseBuffer(1024);
  job.address = 0xFFFFFFFFull;  // the last block a command can name, plus one more sector
  job.length = 1024;
  Run(kWrite);
  EXPECT_TRUE(sim.Commands().empty());
  EXPECT_EQ(memo.Lines().back(), "Write mode Fail.");
}

TEST_F(ConsoleJobs, EveryJobThatSendsDataIsRefusedOnAMountedOrFixedDisk) {
  struct Case {
    const char* profile;
    const char* why;
  } disks[] = {{"mounted", " holds a mounted file system"}, {"fixed", " is not a removable disk"}};
  for (const auto& d : disks) {
    Open(d.profile);
    const std::string line = "Data Out refused: " + name + d.why + "; nothing was sent.";
    KnowCapacity();
    std::ofstream(kCopyListFile) << "100\n";
    struct Job {
      int index;
      std::uint8_t direction;
      const char* verdict;  // the result step's line, when it has one
    } jobs[] = {{kWrite, device::kDataOut, "Write mode Fail."},
                {kCdbDefine, device::kDataOut, "CDB mode Fail."},
                {kCopyFile, device::kNoData, nullptr},
                {kWrcTest, device::kNoData, nullptr}};
    for (const auto& j : jobs) {
      UseBuffer(512);
      job.length = 512;
      job.direction = j.direction;
      job.cdb = {0x2A, 0, 0, 0, 0, 0, 0, 0, 1};
      Run(j.index);
      EXPECT_TRUE(sim.Commands().empty()) << d.profile << " " << j.index;
      // The copy-list test names its list first.
      Lines expected{line};
      if (j.index == kCopyFile) expected.insert(expected.begin(), InDir(kCopyListFile));
      if (j.verdict) expected.push_back(j.verdict);
      EXPECT_EQ(memo.Lines(), expected) << d.profile << " " << j.index;
      EXPECT_TRUE(job.refused);
      memo.Clear();
    }
    // Reading stays possible.
    job.direction = device::kDataIn;
    job.cdb = {0x28, 0, 0, 0, 0, 0, 0, 0, 1};
    Run(kCdbDefine);
    EXPECT_EQ(memo.Lines().back(), "CDB mode Pass.");
    EXPECT_FALSE(job.refused);
    drive.Close();
  }
}

// The page's Execute and the headless console reach the same guard: a CDB Define block is judged
// by what it does, so one that formats or writes is refused without data or with Data In.
TEST_F(ConsoleJobs, ABlockThatChangesTheMediumIsRefusedWhateverItsDirection) {
  for (const char* profile : {"mounted", "fixed"}) {
    Open(profile);
    const std::string why = std::string(profile) == "mounted" ? " holds a mounted file system"
                                                              : " is not a removable disk";
    struct Case {
      std::array<std::uint8_t, 16> cdb;
      std::uint8_t direction;
      std::uint32_t length;
      const char* what;
    } cases[] = {{{0x04}, device::kNoData, 0, "FORMAT UNIT"},
                 {{0x2A, 0, 0, 0, 0, 0, 0, 0, 1}, device::kDataIn, 512, "WRITE(10)"},
                 {{0x06, 0xFF, 0x0A, 0x0A}, device::kDataIn, 13, "vendor command 0x06"}};
    for (const auto& c : cases) {
      UseBuffer(512);
      job.cdb = c.cdb;
      job.direction = c.direction;
      job.length = c.length;
      Run(kCdbDefine);
      EXPECT_TRUE(sim.Commands().empty()) << profile << " " << c.what;
      EXPECT_EQ(memo.Lines(),
                (Lines{std::string(c.what) + " refused: " + name + why + "; nothing was sent.",
                       "CDB mode Fail."}))
          << profile;
      EXPECT_TRUE(job.refused);
      memo.Clear();
    }
    drive.Close();
  }
}

// The disk is held for the job alone: every block a writing job sends goes out under the hold,
// and the next job that sends nothing finds it ended.
TEST_F(ConsoleJobs, AJobThatWritesHoldsTheDiskUntilItEnds) {
  Open("brevan");
  KnowCapacity();
  sim.ClearCommands();
  UseBuffer(129 * 512);
  job.address = 0;
  job.length = 129 * 512;
  Run(kWrite);
  const auto writes = CommandsWith(0x2A);
  ASSERT_EQ(writes.size(), 2u);
  for (const auto& w : writes) EXPECT_TRUE(w.held);

  sim.ClearCommands();
  Run(kRequestSense);
  ASSERT_FALSE(sim.Commands().empty());
  for (const auto& c : sim.Commands()) EXPECT_FALSE(c.held);

  // A block that changes the medium is held as well, and only while its job runs.
  sim.ClearCommands();
  job.cdb = {0x04};
  job.direction = device::kNoData;
  job.length = 0;
  UseBuffer(0);
  Run(kCdbDefine);
  const auto sent = sim.Commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].cdb[0], 0x04);
  EXPECT_TRUE(sent[0].held);
  sim.ClearCommands();
  job.cdb = {0x00};
  Run(kCdbDefine);
  ASSERT_FALSE(sim.Commands().empty());
  for (const auto& c : sim.Commands()) EXPECT_FALSE(c.held);
}

TEST_F(ConsoleJobs, CommandBlockWithoutDataDumpsAnEmptyFileAndAsksForSenseThreeTimes) {
  Open("brevan");
  job.cdb = {0x00};  // TEST UNIT READY
  job.length = 0;
  job.direction = device::kNoData;
  job.timeout = 9;
  UseBuffer(0);
  Run(kCdbDefine);
  const auto c = sim.Commands();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].cdb, job.cdb);
  EXPECT_EQ(c[0].direction, DataDirection::kNone);
  EXPECT_EQ(c[0].timeoutSeconds, 9u);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(c[i].cdb[0], 0x03);
  EXPECT_EQ(memo.Lines(), (Lines{"Access Pass", InDir("CDB_Data.bin"), "CDB mode Pass."}));
  EXPECT_EQ(fs::file_size("CDB_Data.bin"), 0u);
}

TEST_F(ConsoleJobs, AVendorBlockTheReaderRefusesShowsItsStatusAndNoDump) {
  Open("brevan");
  job.cdb = {0x06, 0xFF, 0x0A, 0x0A};
  job.length = 13;
  job.direction = device::kDataIn;
  UseBuffer(13);
  Run(kCdbDefine);
  EXPECT_EQ(sim.Commands().size(), 1u);  // no sense requests after a failure
  EXPECT_EQ(memo.Lines(),
            (Lines{"ScsiStatus : 2", "SenseInfoLength : 0", "Access Fail", "CDB mode Fail."}));
  EXPECT_FALSE(fs::exists("CDB_Data.bin"));
}

TEST_F(ConsoleJobs, ReadCapacityAsksForSenseThenCapacityAndShowsTheSize) {
  Open("brevan");
  Run(kReadCapacity);
  const auto c = sim.Commands();
  ASSERT_EQ(c.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c[i].cdb[0], 0x03);
  EXPECT_EQ(c[3].cdb[0], 0x25);
  EXPECT_EQ(job.capacity, 0xFFFFFFu);
  EXPECT_EQ(job.blockSize, 512u);
  EXPECT_TRUE(step.capacityShown);
  EXPECT_EQ(step.sizeText, "FFFFFF");
  EXPECT_EQ(step.sizeCaption, "Capacity: 8.00 GB");
  EXPECT_TRUE(memo.Lines().empty());

  sim.RemoveCard("sim0");
  Run(kReadCapacity);
  EXPECT_EQ(job.capacity, 0u);
  EXPECT_EQ(step.sizeText, "");
  EXPECT_EQ(step.sizeCaption, "Capacity:");
}

TEST_F(ConsoleJobs, InquirySendsTheStandardInquiryAndSenseOneRequest) {
  Open("usb-brevan");
  Run(kInquiry);
  ASSERT_EQ(sim.Commands().size(), 1u);
  const std::array<std::uint8_t, 16> inquiry{0x12, 0, 0, 0, 0x80};
  EXPECT_EQ(sim.Commands()[0].cdb, inquiry);
  EXPECT_EQ(job.identity, "2302");
  // What the technician sends it for: the identity the device gave, with no pass line.
  EXPECT_EQ(memo.Lines(), (Lines{"Vendor : Brevan", "Product : SD2302-Brevan-Rd"}));

  sim.ClearCommands();
  memo.Clear();
  Run(kRequestSense);
  ASSERT_EQ(sim.Commands().size(), 1u);
  EXPECT_EQ(sim.Commands()[0].cdb[0], 0x03);
  EXPECT_EQ(sim.Commands()[0].cdb[4], 18);
  EXPECT_TRUE(memo.Lines().empty());  // no result line for Request Sense
}

TEST_F(ConsoleJobs, AJobWithoutACommandOrNotPendingDoesNothingButReEnableExecute) {
  Open("brevan");
  for (int index : {kNoCommand, 8}) {
    Run(index);
    EXPECT_TRUE(step.executeEnabled);
  }
  job.pending = false;
  job.commandIndex = kReadCapacity;
  runner.RunJob(job, drive.Handle());
  step = runner.RunResultStep(job);
  EXPECT_FALSE(step.capacityShown);
  EXPECT_TRUE(step.executeEnabled);
  EXPECT_TRUE(sim.Commands().empty());
  EXPECT_TRUE(memo.Lines().empty());
}

TEST_F(ConsoleJobs, StopEndsAReadBetweenChunksAsAFailedJob) {
  Open("brevan");
  KnowCapacity();
  UseBuffer(4 * 65536);
  job.length = 4 * 65536;
  job.repeatCount = 5;
  int reports = 0;
  probe.onProgress = [&](double, const Lines&) {
    if (++reports == 2) run = false;
  };
  Run(kRead, true);
  EXPECT_EQ(CommandsWith(0x28).size(), 2u);
  EXPECT_TRUE(job.stopped);
  EXPECT_EQ(memo.Lines(),
            (Lines{"[0] Access millisecond:7", "Avg Access time: 1  <millisecond : 7.000000 >",
                   "Read mode Fail."}));
}

// The desktop program runs in a working folder the next start deletes: its jobs write into a
// folder of their own, and the memo names each file by its full path.
TEST_F(ConsoleJobs, DumpsGoToTheFilesFolderByTheirFullPath) {
  const fs::path kept = fs::current_path() / "kept";
  fs::create_directory(kept);
  JobRunner keeping{device, {&memo, nullptr, &run, [this] { return ticks += 7; }, kept.string()}};
  Open("brevan");
  KnowCapacity();
  UseBuffer(1024);
  job.address = 0x400;
  job.length = 1024;
  job.commandIndex = kRead;
  job.pending = true;
  keeping.RunJob(job, drive.Handle());
  const Lines lines = memo.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], (kept / "R_LBA_0x400_Len_0x400.bin").string());
  EXPECT_EQ(lines[1], (kept / "R_Data.bin").string());
  EXPECT_EQ(fs::file_size(kept / "R_Data.bin"), 1024u);
  EXPECT_FALSE(fs::exists("R_Data.bin"));
  EXPECT_FALSE(job.fileFailed);
}

#ifndef _WIN32
// (The file size limit is a POSIX resource limit; Windows has none to stand in for a full disk.)
// A full file system, made here with a file size limit: a dump cut off is removed, never left
// looking whole, and the job is marked; the read itself still passed.
TEST_F(ConsoleJobs, ADumpThatCannotBeWrittenWholeIsRemovedAndMarksTheJob) {
  Open("brevan");
  KnowCapacity();
  UseBuffer(200 * 512);
  job.address = 0;
  job.length = 200 * 512;
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 65536;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Run(kRead);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(job.readResult);
  EXPECT_TRUE(job.fileFailed);
  EXPECT_TRUE(job.failed);
  EXPECT_FALSE(fs::exists("R_LBA_0x0_Len_0x19000.bin"));
  EXPECT_FALSE(fs::exists("R_Data.bin"));
  const Lines lines = memo.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "File Close Error"), lines.end());
  EXPECT_EQ(lines.back(), "Read mode Pass.");
  EXPECT_TRUE(job.filesWritten.empty());
}
#endif

}  // namespace
}  // namespace brevan::console
