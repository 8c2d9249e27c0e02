// The two long console jobs on the simulated reader: the copy-list test and the whole-card fill.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "console/card_addressing.h"
#include "console/console_job.h"
#include "console/copy_list_file.h"
#include "tests/support/console_fixture.h"
#include "tests/support/system_texts.h"

namespace brevan::console {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing::CardOf;

class LongJobs : public testing::ConsoleJobFixture {
 protected:
  void List(const std::string& text) { std::ofstream(kCopyListFile, std::ios::binary) << text; }
  // The memo names the list by its full path first.
  static std::string ListPath() { return (fs::current_path() / kCopyListFile).string(); }
  // The source pattern's first `length` bytes: sector k holds the byte k.
  static std::vector<std::uint8_t> Pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(kChunkBytes);
    FillSourcePattern(bytes.data());
    bytes.resize(length);
    return bytes;
  }
};

TEST_F(LongJobs, CopyListWritesComparesAndCountsAtTheListedBlocksOnEveryCard) {
  for (const char* profile : {"brevan-small", "brevan"}) {
    Open(profile);
    KnowCapacity();
    List("100\r\n 200 \r\n");
    job.length = 1024;
    Run(kCopyFile);
    const auto c = sim.Commands();
    ASSERT_EQ(c.size(), 4u) << profile;
    // Blocks 100 and 200 on the small card (card addresses 100 x 512 and 200 x 512) and on the
    // large one, written first, then read back in the same order.
    const std::uint8_t opcodes[] = {0x2A, 0x2A, 0x28, 0x28};
    const std::uint32_t lbas[] = {100, 200, 100, 200};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c[i].cdb[0], opcodes[i]) << profile << i;
      EXPECT_EQ(Lba(c[i]), lbas[i]) << profile << i;
      EXPECT_EQ(c[i].cdb[8], 2);
      EXPECT_EQ(c[i].timeoutSeconds, 16u);
    }
    EXPECT_EQ(CardSectors(200, 2), Pattern(1024)) << profile;
    EXPECT_EQ(memo.Lines(), (Lines{ListPath(), "Cmp Pass: 100", "Cmp Pass: 200", "Fail Cnt: 0"}))
        << profile;
    EXPECT_EQ(job.failCount, 0u);
    EXPECT_FALSE(job.failed);
    drive.Close();
  }
}

TEST_F(LongJobs, AMismatchIsKeptUnderItsBlockNumber) {
  // A card's firmware answers a read of its tag block with the identification sector once the
  // three knock blocks were read in turn: a read back that differs from what was written. The
  // blocks are the card addresses 0x10000, 0x60000, 0x80000 and 0x7800 in the card's unit.
  struct Case {
    const char* profile;
    const char* list;
    Lines compared;
    std::string dump;
    const char* code;
  } cases[] = {
      {"brevan-small",
       "128\n768\n1024\n60\n",
       {"Cmp Pass: 128", "Cmp Pass: 768", "Cmp Pass: 1024", "Cmp Fail: 60"},
       "Cmp_Fail_LBA_60.bin",
       "21103K07_00002"},
      {"brevan",
       "65536\n393216\n524288\n30720\n",
       {"Cmp Pass: 65536", "Cmp Pass: 393216", "Cmp Pass: 524288", "Cmp Fail: 30720"},
       "Cmp_Fail_LBA_30720.bin",
       "20101K07_00001"},
  };
  for (const auto& c : cases) {
    Open(c.profile);
    KnowCapacity();
    List(c.list);
    job.length = 512;
    Run(kCopyFile);
    Lines expected = {ListPath()};
    expected.insert(expected.end(), c.compared.begin(), c.compared.end());
    expected.push_back((fs::current_path() / c.dump).string());
    expected.push_back("Fail Cnt: 1");
    EXPECT_EQ(memo.Lines(), expected) << c.profile;
    EXPECT_EQ(job.failCount, 1u);
    std::ifstream dump(c.dump, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(dump), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 512u) << c.profile;
    EXPECT_EQ(bytes.substr(0, 14), c.code);
    drive.Close();
  }
}

TEST_F(LongJobs, ABadListOrLengthEndsTheTestBeforeAnythingIsSent) {
  Open("brevan");
  KnowCapacity();
  const std::string path = ListPath();
  struct Case {
    const char* list;  // null: no list file
    std::uint32_t length;
    std::string line;
  } cases[] = {
      {nullptr, 512,
       "Cannot read " + path + " (" + brevan::test::kNoSuchFileText +
           "); the copy-list test did not run."},
      {"100\nabc\n", 512,
       path + " line 2: \"abc\" is not a block number; the copy-list test did not run."},
      {"-5\n", 512,
       path + " line 1: \"-5\" is not a block number; the copy-list test did not run."},
      {"7\n4294967296\n", 512,
       path + " line 2: \"4294967296\" is not a block number; the copy-list test did not run."},
      {"0x10\n", 512,
       path + " line 1: \"0x10\" is not a block number; the copy-list test did not run."},
      {"100\n", 66048,
       "A data length of 66048 bytes is more than the 65536 bytes of the test pattern; the "
       "copy-list test did not run."},
  };
  for (const auto& c : cases) {
    fs::remove(kCopyListFile);
    if (c.list) List(c.list);
    job.length = c.length;
    Run(kCopyFile);
    EXPECT_TRUE(sim.Commands().empty()) << c.line;
    EXPECT_EQ(memo.Lines(), (Lines{path, c.line}));
    EXPECT_TRUE(job.failed);
    EXPECT_TRUE(step.executeEnabled);
    memo.Clear();
  }
}

// A FIFO would block the test with the drive open, a device or an endless file would fill the
// memory: the list is a regular file of bounded size, refused otherwise before anything is sent.
TEST_F(LongJobs, AListThatIsNoBoundedRegularFileIsRefused) {
  Open("brevan");
  KnowCapacity();
  const std::string path = ListPath();
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string why;
  } cases[] = {
#ifndef _WIN32
      {"fifo", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"device", [&] { fs::create_symlink("/dev/zero", path); }, "not a regular file"},
#endif
#ifndef _WIN32
      {"folder", [&] { fs::create_directory(path); }, "not a regular file"},
#else
      // Windows refuses to open a folder as a file, in its own words.
      {"folder", [&] { fs::create_directory(path); }, ""},
#endif
      {"too long", [&] { List(std::string(kMaxListBytes + 1, '7')); },
       ""},  // the reader's own words for a file past the limit
  };
  for (const auto& c : cases) {
    fs::remove_all(path);
    c.make();
    job.length = 512;
    Run(kCopyFile);
    EXPECT_TRUE(sim.Commands().empty()) << c.what;
    const Lines lines = memo.Lines();
    ASSERT_EQ(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[1].rfind("Cannot read " + path + " (", 0), 0u) << lines[1];
    if (!c.why.empty()) {
      EXPECT_NE(lines[1].find("(" + c.why + ")"), std::string::npos) << lines[1];
    }
    EXPECT_TRUE(job.badInput) << c.what;
    memo.Clear();
  }
  fs::remove_all(path);
}

// With a pattern of zeros an unwritten block would compare equal: a block whose write failed,
// and every block after it, is a failure that says why, and nothing is read back for it.
TEST_F(LongJobs, ABlockWhoseWriteFailedIsCountedAndNeverCompared) {
  Open(CardOf(1000));
  KnowCapacity();
  List("5\n6\n7\n");
  job.length = 512;
  sim.SetFault(name, {platform::sim::SimFaultKind::kFail, 6});  // the second write: block 6
  Run(kCopyFile);
  EXPECT_EQ(CommandsWith(0x2A).size(), 2u);
  const auto reads = CommandsWith(0x28);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(Lba(reads[0]), 5u);
  Lines lines = memo.Lines();
  // The write's own failure lines come from the device layer; the test's lines close the memo.
  ASSERT_GE(lines.size(), 4u);
  lines.erase(lines.begin(), lines.end() - 4);
  EXPECT_EQ(lines,
            (Lines{"Cmp Pass: 5", "Cmp Fail: 6 (the write failed; not compared)",
                   "Cmp Fail: 7 (not written after a failed write; not compared)", "Fail Cnt: 2"}));
  EXPECT_EQ(job.failCount, 2u);
  EXPECT_TRUE(job.failed);
  EXPECT_FALSE(fs::exists("Cmp_Fail_LBA_6.bin"));
}

TEST_F(LongJobs, EveryLineOfALongListRunsAndBlankLinesNameNothing) {
  Open("brevan-small");
  KnowCapacity();
  std::string list;
  for (int i = 0; i < 300; ++i) list += std::to_string(1000 + i) + "\n\n";
  List(list);
  job.length = 512;
  Run(kCopyFile);
  EXPECT_EQ(CommandsWith(0x2A).size(), 300u);
  const auto reads = CommandsWith(0x28);
  ASSERT_EQ(reads.size(), 300u);
  EXPECT_EQ(Lba(reads.back()), 1299u);
  const Lines lines = memo.Lines();
  ASSERT_EQ(lines.size(), 302u);
  EXPECT_EQ(lines[300], "Cmp Pass: 1299");
  EXPECT_EQ(lines[301], "Fail Cnt: 0");
}

TEST_F(LongJobs, WithoutACapacityNeitherLongJobDoesAnything) {
  Open("brevan");
  List("100\n");
  job.length = 512;
  for (int index : {kCopyFile, kWrcTest}) {
    Run(index);
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_TRUE(memo.Lines().empty());
    EXPECT_TRUE(step.executeEnabled);
  }
}

TEST_F(LongJobs, FillCoversTheCardInChunksOf128SectorsAndShowsTheLastChunk) {
  struct Case {
    std::uint32_t capacity;
    std::vector<std::uint32_t> lbas;
    std::vector<std::uint8_t> sectors;
    Lines lastLines;
  } cases[] = {
      {256, {0, 128}, {128, 128}, {"Write..50.00%   ", "LBA : (0x10000)"}},
      {300, {0, 128, 256}, {128, 128, 44}, {"Write..66.67%   ", "LBA : (0x20000)"}},
  };
  for (const auto& c : cases) {
    Open(CardOf(c.capacity));
    KnowCapacity();
    Run(kWrcTest);
    const auto writes = sim.Commands();
    ASSERT_EQ(writes.size(), c.lbas.size()) << c.capacity;
    for (std::size_t k = 0; k < writes.size(); ++k) {
      EXPECT_EQ(writes[k].cdb[0], 0x2A);
      EXPECT_EQ(Lba(writes[k]), c.lbas[k]) << c.capacity << " chunk " << k;
      EXPECT_EQ(writes[k].cdb[8], c.sectors[k]) << c.capacity << " chunk " << k;
      EXPECT_EQ(writes[k].length, c.sectors[k] * 512u);
    }
    EXPECT_EQ(CardSectors(128 + 5, 1), std::vector<std::uint8_t>(512, 5));
    // The memo is cleared before every chunk: only the last one's lines stay.
    EXPECT_EQ(memo.Lines(), c.lastLines) << c.capacity;
    drive.Close();
  }
}

TEST_F(LongJobs, StopEndsTheFillAfterTheChunkInProgressOnALargeCard) {
  Open("brevan");
  KnowCapacity();
  std::vector<Lines> shown;
  probe.onProgress = [&](double, const Lines& lines) {
    shown.push_back(lines);
    if (shown.size() == 3) run = false;  // "Stop" while the third chunk is written
  };
  Run(kWrcTest, true);
  const auto writes = sim.Commands();
  ASSERT_EQ(writes.size(), 3u);
  // Chunk k at block k x 128 on a card that counts blocks.
  for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(Lba(writes[k]), k * 128);
  EXPECT_EQ(shown[2], (Lines{"Write..0.00%   ", "LBA : (0x100)"}));
  // The memo shows the chunk's lines as well, beside the progress display.
  EXPECT_EQ(memo.Lines(), shown[2]);
  EXPECT_TRUE(job.stopped);
  EXPECT_FALSE(job.writeResult);
}

TEST_F(LongJobs, AFailedChunkEndsTheFillAndStopEndsTheCopyList) {
  Open(CardOf(1000));
  KnowCapacity();
  sim.SetFault(name, {platform::sim::SimFaultKind::kFail, 6});  // the fill's second write
  Run(kWrcTest);
  EXPECT_EQ(CommandsWith(0x2A).size(), 2u);
  EXPECT_TRUE(job.failed);
  EXPECT_FALSE(job.stopped);

  sim.ClearCommands();
  List("10\n20\n30\n");
  job.length = 512;
  probe.onProgress = [&](double, const Lines&) { run = false; };
  Run(kCopyFile, true);
  EXPECT_EQ(CommandsWith(0x2A).size(), 1u);
  EXPECT_TRUE(CommandsWith(0x28).empty());
  EXPECT_TRUE(job.stopped);
  EXPECT_EQ(memo.Lines().back(), "Fail Cnt: 0");
}

}  // namespace
}  // namespace brevan::console
