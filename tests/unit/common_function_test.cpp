#include "device/common_function.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/memo.h"
#include "platform/trace.h"
#include "tests/support/trace_lines.h"

namespace brevan::device {
namespace {

TEST(CapacityText, BoundariesOfTheTwoForms) {
  struct Case {
    std::uint32_t lastLba;
    const char* text;
  } cases[] = {
      {0, ""},
      {0x7FF, ""},
      {0x800, "01 MB"},
      {248319, "121 MB"},  // what an empty reader of one make reports
      {0x200000, "1024 MB"},
      {0x200001, "1.00 GB"},
      {0xFFFFFF, "8.00 GB"},
      {0x1D9FFFF, "14.81 GB"},
      {0x630CCCC, "49.53 GB"},  // single precision: 49.5250015; double would give 49.52
      {0xFFFFFFFF, "2048.00 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommonFunction::CapacityText(c.lastLba), c.text) << std::hex << c.lastLba;
  }
}

TEST(AppendChecksum, SumsAllButTheLastTwoBytesAndStoresItBigEndian) {
  std::uint8_t four[] = {0x01, 0x02, 0xEE, 0xEE};
  EXPECT_EQ(CommonFunction::AppendChecksum(four, 4), 0x0003);
  EXPECT_EQ(four[2], 0x00);
  EXPECT_EQ(four[3], 0x03);

  // The sum keeps only its low 16 bits.
  std::vector<std::uint8_t> big(300, 0xFF);
  const std::uint16_t expected = static_cast<std::uint16_t>((298 * 0xFF) & 0xFFFF);
  EXPECT_EQ(CommonFunction::AppendChecksum(big.data(), big.size()), expected);
  EXPECT_EQ(big[298], expected >> 8);
  EXPECT_EQ(big[299], expected & 0xFF);

  // Nothing to do, and nothing written outside a one-byte buffer.
  std::uint8_t one[] = {0x42};
  EXPECT_EQ(CommonFunction::AppendChecksum(nullptr, 4), 0);
  EXPECT_EQ(CommonFunction::AppendChecksum(one, 0), 0);
  EXPECT_EQ(CommonFunction::AppendChecksum(one, 1), 0);
  EXPECT_EQ(one[0], 0x42);
}

TEST(KeyFilters, LetThroughOnlyWhatTheFieldTakes) {
  for (char c : std::string("0123456789.\b")) EXPECT_EQ(CommonFunction::DecimalKeyFilter(c), c);
  for (char c : std::string("a-x, A")) EXPECT_EQ(CommonFunction::DecimalKeyFilter(c), 0) << c;
  for (char c : std::string("0123456789abcdef\b")) EXPECT_EQ(CommonFunction::HexKeyFilter(c), c);
  for (char c : std::string("ABCDEFg.x ")) EXPECT_EQ(CommonFunction::HexKeyFilter(c), 0) << c;
}

TEST(SwapBytes32, ReversesTheOrder) {
  EXPECT_EQ(CommonFunction::SwapBytes32(0x11223344u), 0x44332211u);
  EXPECT_EQ(CommonFunction::SwapBytes32(0x000000FFu), 0xFF000000u);
}

class BinFiles : public ::testing::Test {
 protected:
  BinFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevan-bin-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    helper.SetMemo(&memo);
  }
  ~BinFiles() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  platform::LineMemo memo;
  CommonFunction helper;
};

TEST_F(BinFiles, WriteThenReadGivesTheSameBytesAndLogsThePath) {
  const std::string path = (dir / "a.bin").string();
  const std::uint8_t data[] = {0, 1, 2, 0xFF, 0x80};
  ASSERT_TRUE(helper.WriteBinFile(data, sizeof data, path, false));
  // A second, shorter write replaces the file rather than overwriting its start.
  ASSERT_TRUE(helper.WriteBinFile(data, 2, path, false));
  std::size_t size = 0;
  auto back = helper.ReadBinFile(path, size);
  ASSERT_TRUE(back);
  ASSERT_EQ(size, 2u);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[1], 1);
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{path, path, path}));
}

TEST_F(BinFiles, InCurrentDirectoryFlagPrefixesTheCurrentFolder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::uint8_t data[] = {7};
  const bool ok = helper.WriteBinFile(data, 1, "dump.bin", true);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(std::filesystem::exists(dir / "dump.bin"));
  EXPECT_EQ(memo.Lines().at(0), (dir / "dump.bin").string());
}

// Writes with the process's file size limit at `limit` bytes, as if the disk were that full; the
// limit is put back before returning.
bool WriteWithSizeLimit(const CommonFunction& helper, const std::uint8_t* data, std::size_t length,
                        const std::string& path, rlim_t limit) {
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  // Past the limit a write fails with EFBIG instead of the process being ended.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const bool ok = helper.WriteBinFile(data, length, path, false);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  return ok;
}

TEST_F(BinFiles, FailuresSayWhichStepFailedAndNothingElse) {
  using Lines = std::vector<std::string>;
  const std::string missing = (dir / "missing.bin").string();
  const std::string folder = dir.string();
  const std::string nowhere = (dir / "no" / "such" / "x.bin").string();
  const std::string full = (dir / "full.bin").string();
  const std::vector<std::uint8_t> data(65536, 0x5A);
  // A read fails with no buffer and size 0.
  auto readFails = [this](const std::string& name, bool wide) {
    std::size_t size = 99;
    const auto read = wide ? helper.ReadBinFileW(name, size) : helper.ReadBinFile(name, size);
    return !read && size == 0;
  };
  struct Case {
    const char* what;
    std::function<bool()> fails;
    Lines memo;
  } cases[] = {
      {"read a missing file",
       [&] { return readFails(missing, false); },
       {missing, "File Open Error"}},
      // A folder opens for reading on this system, but has no length to read.
      {"read a folder", [&] { return readFails(folder, false); }, {folder, "File Open Error"}},
      {"read a folder by wide name",
       [&] { return readFails(folder, true); },
       {"", "File Open Error"}},
      {"write into a missing folder",
       [&] { return !helper.WriteBinFile(data.data(), 1, nowhere, false); },
       {nowhere, "File Open Error"}},
      // A disk that fills up: the file size limit makes every write past it fail, as a full
      // disk does, on a plain file of our own.
      {"write a byte where no byte fits",
       [&] { return !WriteWithSizeLimit(helper, data.data(), 1, full, 0); },
       {full, "File Close Error"}},
      {"write 64 KiB where 4 KiB fit",
       [&] { return !WriteWithSizeLimit(helper, data.data(), data.size(), full, 4096); },
       {full, "File Close Error"}},
      // Only a plain file is written: a device under the name is refused before any byte.
      {"write to a device",
       [&] { return !helper.WriteBinFile(data.data(), 1, "/dev/full", false); },
       {"/dev/full", "File Open Error"}},
  };
  for (const auto& c : cases) {
    memo.Clear();
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_EQ(memo.Lines(), c.memo) << c.what;
  }
}

TEST_F(BinFiles, AWriteNeverFollowsALinkNorReplacesWhatIsNotItsOwnPlainFile) {
  namespace fs = std::filesystem;
  // Each trap guards a file of its own, so each check is seen on its own.
  const fs::path linked = dir / "linked.txt";
  const fs::path shared = dir / "shared.txt";
  std::ofstream(linked) << "keep";
  std::ofstream(shared) << "keep";
  fs::create_symlink(linked, dir / "link.bin");
  fs::create_hard_link(shared, dir / "second-name.bin");
  ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.bin");
  const std::uint8_t data[] = {1, 2, 3};
  for (const char* name : {"link.bin", "second-name.bin", "fifo.bin", "folder.bin"}) {
    memo.Clear();
    EXPECT_FALSE(helper.WriteBinFile(data, sizeof data, (dir / name).string(), false)) << name;
    EXPECT_EQ(memo.Lines().back(), "File Open Error") << name;
  }
  for (const fs::path& kept : {linked, shared}) {
    std::ifstream in(kept);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep") << kept;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
}

TEST_F(BinFiles, WideNameReadLogsAnEmptyLineAndReadsEmptyFiles) {
  const auto path = dir / "leer.bin";
  std::ofstream(path).close();
  std::size_t size = 5;
  auto data = helper.ReadBinFileW(path.string(), size);
  EXPECT_TRUE(data);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(memo.Lines(), std::vector<std::string>{""});
}

TEST(Log, TraceAlwaysMemoOnlyWhenAskedAndSet) {
  testing::TraceLines trace;
  platform::LineMemo memo;
  CommonFunction f;
  f.Log("no memo yet", true);
  f.SetMemo(&memo);
  f.Log("to memo", true);
  f.Log("trace only", false);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"no memo yet", "to memo", "trace only"}));
  EXPECT_EQ(memo.Lines(), std::vector<std::string>{"to memo"});
}

}  // namespace
}  // namespace brevan::device
