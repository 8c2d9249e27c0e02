/*
 * Tests the version record codec and the ELF check that looks for it. EncodeVersionInfo and
 * DecodeVersionInfo round-trip the program's own kOwnVersion, and decoding refuses damaged bytes.
 * CheckVersionComment reads a file by path and looks in ELF images built by BuildElf, in both word
 * sizes and both byte orders, for a section named .brevan_version; it answers true only when that
 * record's Comments string contains the tag. The fixture writes each candidate to one scratch
 * file, and TraceRecorder captures what the check prints. Header fields that point past the data,
 * truncation, links and FIFOs all give false.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/check_version_comment.h"
#include "shell/version_info.h"
#include "deploy_fixture.h"
#include "elf_fixture.h"

namespace brevan::shell {
namespace {

using testing::BuildElf;
using testing::ElfShape;

TEST(VersionInfoTest, OwnRecordCarriesTheProgramsVersionStrings) {
  const auto info = DecodeVersionInfo(EncodeVersionInfo(kOwnVersion));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Value("Comments"), "Brevan_Inside_D020");
  EXPECT_EQ(info->Value("FileVersion"), "10.0.0.0");
  EXPECT_EQ(info->Value("ProductVersion"), "1.0.0.0");
  // The key is language 0x0404 followed by code page 950 in hex (03B6): the same pair passed when
  // a record is built by hand below.
  EXPECT_EQ(info->TranslationKey(), "040403B6");
  EXPECT_EQ(info->fileVersion, (std::array<std::uint16_t, 4>{10, 0, 0, 0}));
  EXPECT_EQ(info->productVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  // A key that is not present gives an empty string, not a failure.
  EXPECT_EQ(info->Value("Absent"), "");
}

TEST(VersionInfoTest, MalformedRecordsAreRejected) {
  auto good = EncodeVersionInfo(kOwnVersion);
  auto badMagic = good;
  badMagic[0] = 'X';
  auto unterminated = good;
  unterminated.pop_back();
  unterminated.push_back('x');
  auto tableTooLong = good;
  tableTooLong[28] = 0xFF;
  // The four variants damage, in turn, the first byte, the final byte, byte 28 and the length,
  // which is cut to 20 bytes.
  const std::vector<std::uint8_t> tooShort(good.begin(), good.begin() + 20);
  for (const auto& bytes : {badMagic, unterminated, tableTooLong, tooShort}) {
    EXPECT_FALSE(DecodeVersionInfo(bytes));
  }
  // Padding after the announced table (sections are often aligned) is fine.
  good.resize(good.size() + 7, 0);
  EXPECT_TRUE(DecodeVersionInfo(good));
}

class CheckVersionCommentTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  std::string file = scratch / "candidate";

  // Every call overwrites the same scratch file, so the cases in a loop need no new names.
  bool Check(const std::vector<std::uint8_t>& bytes) {
    testing::WriteFile(file, bytes);
    return CheckVersionComment(file);
  }
};

TEST_F(CheckVersionCommentTest, RecognisesTheRecordInEveryElfFlavour) {
  for (bool is64 : {true, false}) {
    for (bool big : {false, true}) {
      ElfShape shape{is64, big, ".brevan_version", EncodeVersionInfo(kOwnVersion)};
      testing::TraceRecorder trace;
      EXPECT_TRUE(Check(BuildElf(shape))) << "64-bit " << is64 << " big-endian " << big;
      // The check prints the comment it found and a banner line, both captured by the recorder.
      EXPECT_TRUE(trace.Saw("Comment: Brevan_Inside_D020"));
      EXPECT_TRUE(trace.Saw(" \\(^__^)// ..GET IT.."));
    }
  }
}

TEST_F(CheckVersionCommentTest, CommentsMustContainTheTagCaseSensitively) {
  // The tag may appear inside a longer comment. A lowercase copy fails but is still printed, and a
  // record without Comments fails.
  const VersionString other[] = {{"Comments", "built for Brevan_Inside_D020 demo"}};
  const VersionString wrongCase[] = {{"Comments", "brevan_inside_d020"}};
  const VersionString noComments[] = {{"FileVersion", "10.0.0.0"}};
  auto record = [](std::span<const VersionString> strings) {
    return EncodeVersionInfo({0x0404, 950, {10, 0, 0, 0}, {1, 0, 0, 0}, strings});
  };
  EXPECT_TRUE(Check(BuildElf({true, false, ".brevan_version", record(other)})));
  testing::TraceRecorder trace;
  EXPECT_FALSE(Check(BuildElf({true, false, ".brevan_version", record(wrongCase)})));
  EXPECT_TRUE(trace.Saw("Comment: brevan_inside_d020"));
  EXPECT_FALSE(Check(BuildElf({true, false, ".brevan_version", record(noComments)})));
}

TEST_F(CheckVersionCommentTest, FilesWithoutTheRecordAnswerFalse) {
  // The tag text in a file's data is not a version record.
  const std::string text = "Comments Brevan_Inside_D020 BRVNVER1";
  EXPECT_FALSE(Check({text.begin(), text.end()}));
  EXPECT_FALSE(Check({}));
  // The ELF has the named section, with nullopt in place of record contents.
  EXPECT_FALSE(Check(BuildElf({true, false, ".brevan_version", std::nullopt})));
  EXPECT_FALSE(Check(BuildElf({true, false, ".other", EncodeVersionInfo(kOwnVersion)})));
  EXPECT_FALSE(CheckVersionComment(scratch / "missing"));
}

TEST_F(CheckVersionCommentTest, LyingHeadersAreRejectedWithoutHarm) {
  const auto good = BuildElf({true, false, ".brevan_version", EncodeVersionInfo(kOwnVersion)});
  ASSERT_GT(good.size(), 64u);
  auto hugeTableOffset = good;
  // In a 64-bit ELF header, bytes 40 to 47 hold the section header table offset and bytes 60 and
  // 61 hold the section count; both are set far past what the file holds.
  std::fill(hugeTableOffset.begin() + 40, hugeTableOffset.begin() + 48, std::uint8_t{0xFF});
  auto manySections = good;
  manySections[60] = 0xFF;
  manySections[61] = 0xFF;
  auto truncated = good;
  truncated.resize(good.size() - 10);
  for (const auto& bytes : {hugeTableOffset, manySections, truncated}) {
    EXPECT_FALSE(Check(bytes));
  }
}

TEST_F(CheckVersionCommentTest, LinksAndFifosAreNotFollowed) {
  const std::string real = scratch / "real";
  testing::WriteFile(real,
                     BuildElf({true, false, ".brevan_version", EncodeVersionInfo(kOwnVersion)}));
  ASSERT_TRUE(CheckVersionComment(real));
  const std::string link = scratch / "link";
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  // The real file passes just before, so the link alone is what makes the answer false.
  EXPECT_FALSE(CheckVersionComment(link));
  // A FIFO with no writer would block a plain open forever.
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(CheckVersionComment(fifo));
}

}  // namespace
}  // namespace brevan::shell
