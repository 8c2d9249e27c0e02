// The console's data set-up, checksum and command block presets: no device involved.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/cdb_editor.h"
#include "console/console_controller.h"
#include "console/data_setup.h"
#include "console/file_checksum.h"
#include "tests/support/scratch_path.h"
#include "tests/support/virtual_loop.h"

namespace brevan::console {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class DataSetup : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder, so the files one test writes never reach another.
  DataSetup() { dir = testing::MakeScratchFolder("brevan-data"); }
  // Removing the whole folder also clears the ".BIN" copies that ChecksumFile writes beside its
  // input.
  ~DataSetup() override { fs::remove_all(dir); }

  // The stream is a temporary, so it is closed and flushed at the end of the statement, and the
  // file is complete before the path is returned.
  std::string Make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // Reads every byte of the file, so a test can compare the exact output, including the two
  // checksum bytes.
  static std::vector<std::uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Copies exactly Size() bytes from Data(), so any padding to whole sectors shows up in the
  // comparison.
  std::vector<std::uint8_t> Contents() { return {buffer.Data(), buffer.Data() + buffer.Size()}; }

  fs::path dir;
  // Collects the lines the code under test reports; tests compare them through Lines() and reset
  // them with Clear().
  platform::LineMemo memo;
  ConsoleBuffer buffer;
};

// Indexes 0 to 5 each pick one fill byte, and the out-of-range 9 and -1 both give 0x00; each case
// first allocates 7 bytes, so the build must resize the buffer to 1024.
TEST_F(DataSetup, PatternsFillTheTransferSize) {
  struct Case {
    int index;
    std::uint8_t byte;
  } cases[] = {{0, 0x00}, {1, 0xFF}, {2, 0x55}, {3, 0xAA},
               {4, 0x5A}, {5, 0xA5}, {9, 0x00}, {-1, 0x00}};
  for (const auto& c : cases) {
    buffer.Allocate(7);
    ASSERT_TRUE(BuildPatternBuffer(buffer, 1024, c.index, 1));
    EXPECT_EQ(Contents(), std::vector<std::uint8_t>(1024, c.byte)) << c.index;
  }
  // A size of 0 leaves no heap block: jobs fall back to the 64 KiB inline area.
  ASSERT_TRUE(BuildPatternBuffer(buffer, 0, 1, 1));
  EXPECT_FALSE(buffer.HasHeapBlock());
  EXPECT_EQ(buffer.Size(), kInlineAreaSize);
  // An allocation one byte over kMaxBufferSize fails without leaving a heap block behind.
  EXPECT_FALSE(buffer.Allocate(kMaxBufferSize + 1));
  EXPECT_FALSE(buffer.HasHeapBlock());
}

TEST_F(DataSetup, EveryHeapBlockStartsZeroFilledOnAPageBoundary) {
  // Reads land straight in the block, 64 KiB at a time: each step must start on a page for the
  // kernel to move the data without a copy, and a fresh block holds nothing of an earlier one.
  const std::size_t size = 3 * 65536 + 5;
  // The first round fills its block with 0xAA, so the second round's zero check proves a new block
  // does not inherit bytes from an earlier one.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(buffer.Allocate(size));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % 4096, 0u);
    EXPECT_EQ(Contents(), std::vector<std::uint8_t>(size, 0)) << round;
    std::fill(buffer.Data(), buffer.Data() + size, 0xAA);
  }
}

// The same seed must give the same bytes and a different seed different bytes; at 65536 bytes,
// finding at least one 0xFE shows the values reach the top of their range.
TEST_F(DataSetup, TheRandomPatternNeverHoldsFFAndFollowsItsSeed) {
  ASSERT_TRUE(BuildPatternBuffer(buffer, 65536, kRandomPattern, 42));
  const std::vector<std::uint8_t> first = Contents();
  EXPECT_EQ(std::count(first.begin(), first.end(), 0xFF), 0);
  EXPECT_GT(std::count(first.begin(), first.end(), 0xFE), 0);  // the whole range up to 0xFE
  ASSERT_TRUE(BuildPatternBuffer(buffer, 65536, kRandomPattern, 42));
  EXPECT_EQ(Contents(), first);
  ASSERT_TRUE(BuildPatternBuffer(buffer, 65536, kRandomPattern, 43));
  EXPECT_NE(Contents(), first);
}

// The 1000-byte file rounds up to 1024 bytes, which is two 512-byte sectors: sectorLength becomes
// 2 and bytes 1000 to 1023 are zero.
TEST_F(DataSetup, AFileIsLoadedIntoWholeSectorsAndSetsTheLengthField) {
  const std::string path = Make("image.bin", std::vector<std::uint8_t>(1000, 0x11));
  testing::VirtualLoop loop;
  ConsoleController console(memo, loop);
  ConsoleSettings settings;
  settings.commandIndex = kRead;
  const FileLoad load = console.LoadFile(settings, path);
  ASSERT_TRUE(load.loaded);
  EXPECT_EQ(memo.Lines(), (Lines{"File Len : 1000", "Memory Array Len : 1024"}));
  std::vector<std::uint8_t> expected(1024, 0x11);
  std::fill(expected.begin() + 1000, expected.end(), 0);
  const ConsoleBuffer& loaded = console.Buffer();
  EXPECT_EQ(
      std::vector<std::uint8_t>(console.Buffer().Data(), console.Buffer().Data() + loaded.Size()),
      expected);
  EXPECT_EQ(settings.sectorLength, 2u);
  EXPECT_EQ(settings.filePath, path);
  EXPECT_TRUE(settings.writeByFile);

  // For kCdbDefine, the rounded length of 1024 also becomes the data length of the command block.
  settings.commandIndex = kCdbDefine;
  console.LoadFile(settings, path);
  EXPECT_EQ(settings.dataLength, 1024u);
}

// 18432 bytes is 36 sectors of 512, which is why sectorLength is 36 whatever the file's size; a
// 100-byte file is padded to the full image.
TEST_F(DataSetup, TheCodeImageIsAlways18432BytesAndALongerFileIsCut) {
  testing::VirtualLoop loop;
  ConsoleController console(memo, loop);
  ConsoleSettings settings;
  settings.mCode = true;
  console.LoadFile(settings, Make("small.bin", std::vector<std::uint8_t>(100, 1)));
  EXPECT_EQ(console.Buffer().Size(), kCodeImageSize);
  EXPECT_EQ(settings.cardAddress, 0x97A00u);
  EXPECT_EQ(settings.sectorLength, 36u);

  memo.Clear();
  // A repeating pattern (i * 7 mod 256) makes a wrong offset or a shifted cut show up in the
  // comparison.
  std::vector<std::uint8_t> big(20000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  console.LoadFile(settings, Make("big.bin", big));
  ASSERT_EQ(console.Buffer().Size(), kCodeImageSize);
  EXPECT_TRUE(std::equal(big.begin(), big.begin() + kCodeImageSize, console.Buffer().Data()));
  EXPECT_EQ(memo.Lines(),
            (Lines{"File Len : 20000", "Memory Array Len : 18432",
                   "The file is longer than the 18432-byte code image; only its first 18432 "
                   "bytes are used."}));
}

TEST_F(DataSetup, NamesGetTheirExtensionAndACancelOrFailureFallsBackToThePattern) {
  // Only an exact ".bin" or ".BIN" ending counts, so "fw.Bin" still gets ".bin" appended; a ".bin"
  // inside a folder name is not an extension.
  EXPECT_EQ(WithBinExtension("fw"), "fw.bin");
  EXPECT_EQ(WithBinExtension("fw.BIN"), "fw.BIN");
  EXPECT_EQ(WithBinExtension("my.bin.d/fw"), "my.bin.d/fw");
  EXPECT_EQ(WithBinExtension("fw.Bin"), "fw.Bin.bin");

  Make("plain.bin", std::vector<std::uint8_t>(512, 3));
  testing::VirtualLoop loop;
  ConsoleController console(memo, loop);
  ConsoleSettings settings;
  settings.commandIndex = kWrite;
  // The extensionless name resolves to the 512-byte plain.bin, so one sector is loaded.
  console.LoadFile(settings, (dir / "plain").string());  // read as plain.bin
  EXPECT_EQ(settings.filePath, (dir / "plain.bin").string());
  EXPECT_EQ(settings.sectorLength, 1u);

  settings.patternIndex = 1;
  // An empty path means the dialog was cancelled: the file state is cleared and jobs use the
  // pattern, with no heap block.
  console.LoadFile(settings, "");  // cancelled
  EXPECT_EQ(settings.filePath, "");
  EXPECT_FALSE(settings.writeByFile);
  EXPECT_EQ(settings.sectorLength, 0u);
  EXPECT_FALSE(console.Buffer().HasHeapBlock());

  memo.Clear();
  settings.sectorLength = 3;
  // A failed read keeps the path and writeByFile for display but resets sectorLength from 3 to 0,
  // so no stale length is sent.
  console.LoadFile(settings, (dir / "missing.bin").string());
  EXPECT_EQ(settings.filePath, (dir / "missing.bin").string());  // the path is still shown
  EXPECT_TRUE(settings.writeByFile);
  EXPECT_EQ(settings.sectorLength, 0u);
  EXPECT_EQ(memo.Lines(),
            Lines{"Cannot read " + (dir / "missing.bin").string() + "; no data was loaded."});
}

TEST_F(DataSetup, ChecksumGoesIntoTheLastTwoBytesOfACopyBesideTheFile) {
  // The sum 1 + 2 + 3 + 0 = 6 is stored high byte first, as 0x00 0x06, in the copy; the original
  // file is left unchanged.
  const std::string path = Make("fw.bin", {0x01, 0x02, 0x03, 0x00, 0x00});
  const FileChecksum sum = ChecksumFile(path, &memo);
  ASSERT_TRUE(sum.written);
  EXPECT_EQ(sum.output, path + ".BIN");
  EXPECT_EQ(Read(path + ".BIN"), (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x00, 0x06}));
  EXPECT_EQ(Read(path), (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x00, 0x00}));
  EXPECT_EQ(memo.Lines(), (Lines{"File Len : 5", "Check Sum::6"}));

  // Carries above 16 bits are dropped; the sum is shown in upper-case hex.
  memo.Clear();
  std::vector<std::uint8_t> many(300, 0xFF);
  many.push_back(0);
  many.push_back(0);
  ChecksumFile(Make("many.bin", many), &memo);
  EXPECT_EQ(memo.Lines().back(), "Check Sum::2AD4");  // 300 x 255 = 0x12AD4
}

TEST_F(DataSetup, AFileTooShortForAChecksumOrUnreadableWritesNothing) {
  // An empty file and a one-byte file both lack room for the two checksum bytes.
  for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{7}}) {
    memo.Clear();
    const std::string path = Make("short" + std::to_string(bytes.size()) + ".bin", bytes);
    EXPECT_FALSE(ChecksumFile(path, &memo).written);
    EXPECT_FALSE(fs::exists(path + ".BIN"));
    EXPECT_EQ(memo.Lines(),
              (Lines{"File Len : " + std::to_string(bytes.size()),
                     "The file is shorter than the two bytes that hold the checksum; no file was "
                     "written."}));
  }
  memo.Clear();
  // The ".bin" extension is added before the read, as the reported "none.bin" path shows.
  EXPECT_FALSE(ChecksumFile((dir / "none").string(), &memo).written);
  EXPECT_EQ(memo.Lines(),
            Lines{"Cannot read " + (dir / "none.bin").string() + "; no checksum was made."});
}

// The preset picks the opcode and data direction from the command; with address 0x1000 and 8
// sectors, the expected block holds 0x08 at byte 5 and at byte 8.
TEST(CdbEditor, StandardPresetsFillTheBlockAndPickTheDirection) {
  ConsoleSettings s;
  s.cardAddress = 0x1000;
  s.sectorLength = 8;
  s.commandIndex = kRead;
  ApplyStandardPreset(s);
  const std::array<std::uint8_t, 16> read{0x28, 0, 0, 0, 0, 0x08, 0, 0, 0x08};
  EXPECT_EQ(s.cdb, read);
  EXPECT_EQ(s.data, DataChoice::kIn);
  EXPECT_FALSE(s.freeMode);

  s.commandIndex = kWrite;
  ApplyStandardPreset(s);
  EXPECT_EQ(s.cdb[0], 0x2A);
  EXPECT_EQ(s.data, DataChoice::kOut);

  // These three always force Data In, even over kOut, and leave all 15 bytes after the opcode
  // zero.
  for (int index : {kReadCapacity, kInquiry, kRequestSense}) {
    s.commandIndex = index;
    s.data = DataChoice::kOut;
    ApplyStandardPreset(s);
    EXPECT_EQ(s.data, DataChoice::kIn) << index;
    EXPECT_EQ(std::count(s.cdb.begin() + 1, s.cdb.end(), 0), 15) << index;
  }
  // For these two the block is zeroed and the direction is left as it was.
  for (int index : {kCopyFile, kWrcTest}) {
    s.commandIndex = index;
    s.data = DataChoice::kOut;
    ApplyStandardPreset(s);
    EXPECT_EQ(s.cdb, (std::array<std::uint8_t, 16>{})) << index;
    EXPECT_EQ(s.data, DataChoice::kOut) << index;  // unchanged
  }
  EXPECT_EQ(StandardPresets()[1].item, std::string("Read Capacity      0x25"));
}

// Choosing kCdbDefine turns on free mode and loads the Remap block with 13 bytes of Data In.
TEST(CdbEditor, VendorPresetsClearTheBlockFirst) {
  ConsoleSettings s;
  s.commandIndex = kCdbDefine;
  ApplyStandardPreset(s);  // free mode starts with "Remap"
  const std::array<std::uint8_t, 16> remap{0x06, 0xFF, 0x0A, 0x0A};
  EXPECT_TRUE(s.freeMode);
  EXPECT_EQ(s.cdb, remap);
  EXPECT_EQ(s.dataLength, 13u);
  EXPECT_EQ(s.data, DataChoice::kIn);

  struct Case {
    int index;
    std::array<std::uint8_t, 16> cdb;
    std::uint32_t length;
  } cases[] = {{3, {0x06, 0xFD}, 528},
               {4, {0x06, 0xF9, 0x42, 0x56, 0x6F, 0x99}, 13},
               {5, {0x06, 0xA0, 0x9B}, 528},
               {6, {0x06, 0xA1, 0x04}, 0},
               {7, {0x06}, 0},
               {-1, {0x06}, 0},
               {12, {0x06}, 0}};
  for (const auto& c : cases) {
    s.vendorIndex = c.index;
    ApplyVendorPreset(s);
    EXPECT_EQ(s.cdb, c.cdb) << c.index;
    EXPECT_EQ(s.dataLength, c.length) << c.index;
  }
}

}  // namespace
}  // namespace brevan::console
