/*
 * Checks the scanner that finds tagged blocks in a file image and the extraction that writes those
 * blocks as files into a folder. Image assembles byte strings whose blocks start on
 * kBlockAlignment boundaries with headers from EncodeBlockHeader, and each ScanCase lists the
 * kinds and payload texts FindEmbeddedBlocks must report, in file order, which PayloadOf slices
 * back out by offset and length. ExtractEmbeddedFilesTest writes such images as a program file in
 * a scratch folder and checks the files in sys, the returned count, full replacement of older
 * files, and that an unreadable program, a missing folder or a link at the target lead to nothing
 * written there.
 */
#include "shell/embedded_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/extract_embedded_files.h"
#include "deploy_fixture.h"

namespace brevan::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a file image piece by piece; Block pads to the next 16-byte boundary first.
struct Image {
  Bytes bytes;
  Image& Raw(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // The length goes into the header as given, not taken from the payload, so cases can announce
  // zero bytes or more than follow; padding uses 0xEE, so a zero length is never read from the
  // filler.
  Image& Block(std::string_view tag, const std::string& payload, std::uint32_t length) {
    while (bytes.size() % kBlockAlignment) bytes.push_back(0xEE);
    const auto header = EncodeBlockHeader(tag, length);
    bytes.insert(bytes.end(), header->begin(), header->end());
    return Raw(payload);
  }
  Image& Block(std::string_view tag, const std::string& payload) {
    return Block(tag, payload, static_cast<std::uint32_t>(payload.size()));
  }
};

// Slices by payloadOffset and length, so a wrong offset or length reported by the scanner shows up
// as a text mismatch.
std::string PayloadOf(const Bytes& file, const EmbeddedBlock& b) {
  return {file.begin() + static_cast<long>(b.payloadOffset),
          file.begin() + static_cast<long>(b.payloadOffset + b.length)};
}

struct ScanCase {
  const char* name;
  Bytes file;
  std::vector<std::pair<EmbeddedKind, std::string>> expected;
};

class FindEmbeddedBlocksTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FindEmbeddedBlocksTest, FindsExactlyTheUsableBlocks) {
  const ScanCase& c = GetParam();
  const auto blocks = FindEmbeddedBlocks(c.file);
  // Asserting the count first stops the loop from reading past the end of expected when the
  // scanner finds more blocks.
  ASSERT_EQ(blocks.size(), c.expected.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].kind, c.expected[i].first) << "block " << i;
    EXPECT_EQ(PayloadOf(c.file, blocks[i]), c.expected[i].second) << "block " << i;
  }
}

// A payload of 16 bytes whose content is itself a header announcing 3 bytes: the scanner examines
// it like any other boundary, so the bytes after it come out as a block of their own.
std::string HeaderLookingPayload() {
  // The outer header fills bytes 0 to 15 and this 19-byte payload starts at 16, a boundary, so its
  // inner header announces bytes 32 to 34, "xyz", which end exactly at the file's end.
  const auto inner = EncodeBlockHeader(kHubRestartTag, 3);
  return std::string(inner->begin(), inner->end()) + "xyz";
}

// Worked edges: "RunsPastEnd" announces 6 bytes but only 5 follow; "HugeLength" adds 0xFFFFFFFF to
// offset 16, which must not wrap to a small end; after the zero-length block the next header lies
// at 16 and is still found; "ShorterThanOneHeader" gives fewer than 16 bytes, so no header fits.
const ScanCase kScanCases[] = {
    {"Empty", {}, {}},
    {"ShorterThanOneHeader", Image().Raw("EXT_BV_01\0\0\0\0\0\0").bytes, {}},
    {"NoBlock", Image().Raw(std::string(100, 'a')).bytes, {}},
    {"OneBlockAfterProgram",
     Image()
         .Raw("\x7f"
              "ELF program")
         .Block(kPassSoundTag, "RIFFdata")
         .bytes,
     {{EmbeddedKind::kPassSound, "RIFFdata"}}},
    {"BothTagsInFileOrder",
     Image().Block(kHubRestartTag, "hub").Block(kPassSoundTag, "wav").bytes,
     {{EmbeddedKind::kHubRestart, "hub"}, {EmbeddedKind::kPassSound, "wav"}}},
    {"SameTagTwiceBothReported",
     Image().Block(kPassSoundTag, "first").Block(kPassSoundTag, "second").bytes,
     {{EmbeddedKind::kPassSound, "first"}, {EmbeddedKind::kPassSound, "second"}}},
    {"LengthZeroIgnored",
     Image().Block(kPassSoundTag, "", 0).Block(kHubRestartTag, "ok").bytes,
     {{EmbeddedKind::kHubRestart, "ok"}}},
    {"RunsPastEndIgnored", Image().Block(kPassSoundTag, "short", 6).bytes, {}},
    {"HugeLengthDoesNotWrap", Image().Block(kPassSoundTag, "x", 0xFFFFFFFF).bytes, {}},
    {"ExactlyToTheEnd",
     Image().Block(kHubRestartTag, "end").bytes,
     {{EmbeddedKind::kHubRestart, "end"}}},
    {"UnknownTagIgnored", Image().Block("EXT_BV_03", "other").bytes, {}},
    {"TagOffBoundaryIgnored",
     [] {
       // At offset 3 the header and its 2 payload bytes would end at 21, inside the 64-byte file,
       // so only the misalignment keeps it from being a block.
       Bytes b = Image().Raw("abc").bytes;  // header would start at offset 3
       const auto h = EncodeBlockHeader(kPassSoundTag, 2);
       b.insert(b.end(), h->begin(), h->end());
       b.push_back('h');
       b.push_back('i');
       b.resize(64, 0);
       return b;
     }(),
     {}},
    {"HeaderLookingPayloadIsExaminedToo",
     Image().Block(kPassSoundTag, HeaderLookingPayload()).bytes,
     {{EmbeddedKind::kPassSound, HeaderLookingPayload()}, {EmbeddedKind::kHubRestart, "xyz"}}},
};

// Each instance is named after its case, so a failure names the image that broke.
INSTANTIATE_TEST_SUITE_P(Cases, FindEmbeddedBlocksTest, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes 0 to 8 hold the tag and 12 to 15 the length, most significant first; a tag of 8 or 10
// characters gives no header at all.
TEST(EncodeBlockHeaderTest, LayoutIsTagThreeBytesThenBigEndianLength) {
  const auto header = EncodeBlockHeader(kHubRestartTag, 0x01020304);
  ASSERT_TRUE(header);
  EXPECT_EQ(std::string(header->begin(), header->begin() + 9), "EXT_BV_02");
  EXPECT_EQ((*header)[12], 0x01);
  EXPECT_EQ((*header)[13], 0x02);
  EXPECT_EQ((*header)[14], 0x03);
  EXPECT_EQ((*header)[15], 0x04);
  EXPECT_FALSE(EncodeBlockHeader("EXT_BV_1", 1));
  EXPECT_FALSE(EncodeBlockHeader("EXT_BV_001", 1));
}

// SetUp makes sys with mode 0700 in a fresh scratch folder; the program file is written by each
// test.
class ExtractEmbeddedFilesTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  std::string sys = scratch / "sys";
  std::string program = scratch / "program";
  void SetUp() override { ::mkdir(sys.c_str(), 0700); }
};

TEST_F(ExtractEmbeddedFilesTest, WritesBothFilesAndTheLaterOfTwoSameTagsWins) {
  testing::WriteFile(program, Image()
                                  .Raw("program text")
                                  .Block(kPassSoundTag, "old sound")
                                  .Block(kHubRestartTag, "#!/bin/sh\n")
                                  .Block(kPassSoundTag, "new sound")
                                  .bytes);
  // The count is one per block, 3, although only two files result; the later pass sound block's
  // content is what stays in pass.wav.
  EXPECT_EQ(ExtractEmbeddedFiles(sys, program), 3u);
  const auto sound = testing::ReadFile(sys + "/pass.wav");
  EXPECT_EQ(std::string(sound.begin(), sound.end()), "new sound");
  const auto hub = testing::ReadFile(sys + "/restartHub");
  EXPECT_EQ(std::string(hub.begin(), hub.end()), "#!/bin/sh\n");
  struct stat st {};
  ASSERT_EQ(::stat((sys + "/restartHub").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the hub-restart program must be executable";
}

TEST_F(ExtractEmbeddedFilesTest, ReplacesAnExistingFileCompletely) {
  testing::WriteText(sys + "/pass.wav", std::string(1000, 'z'));
  testing::WriteFile(program, Image().Block(kPassSoundTag, "short").bytes);
  // The old 1000-byte file must end up exactly 5 bytes, so writing only over its start would fail
  // here.
  EXPECT_EQ(ExtractEmbeddedFiles(sys, program), 1u);
  const auto sound = testing::ReadFile(sys + "/pass.wav");
  EXPECT_EQ(std::string(sound.begin(), sound.end()), "short");
}

TEST_F(ExtractEmbeddedFilesTest, ProgramWithoutBlocksWritesNothing) {
  testing::WriteText(program, std::string(4096, 'p'));
  EXPECT_EQ(ExtractEmbeddedFiles(sys, program), 0u);
  EXPECT_FALSE(testing::PathExists(sys + "/pass.wav"));
  EXPECT_FALSE(testing::PathExists(sys + "/restartHub"));
}

TEST_F(ExtractEmbeddedFilesTest, UnreadableProgramIsReportedAndNothingWritten) {
  testing::TraceRecorder trace;
  // A program path that does not exist returns 0 and traces "File Open Error".
  EXPECT_EQ(ExtractEmbeddedFiles(sys, scratch / "missing"), 0u);
  EXPECT_TRUE(trace.Saw("File Open Error"));
}

TEST_F(ExtractEmbeddedFilesTest, MissingTargetFolderDoesNothing) {
  testing::WriteFile(program, Image().Block(kPassSoundTag, "sound").bytes);
  // The target folder is not created when absent.
  EXPECT_EQ(ExtractEmbeddedFiles(scratch / "absent", program), 0u);
  EXPECT_FALSE(testing::PathExists(scratch / "absent"));
}

TEST_F(ExtractEmbeddedFilesTest, PlantedLinkInTargetIsNotWrittenThrough) {
  const std::string victim = scratch / "victim";
  testing::WriteText(victim, "precious");
  // pass.wav is a link to a file outside sys; extraction returns 0, reports the open error and
  // leaves the file the link points to as it was.
  ASSERT_EQ(::symlink(victim.c_str(), (sys + "/pass.wav").c_str()), 0);
  testing::WriteFile(program, Image().Block(kPassSoundTag, "sound").bytes);
  testing::TraceRecorder trace;
  EXPECT_EQ(ExtractEmbeddedFiles(sys, program), 0u);
  const auto kept = testing::ReadFile(victim);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
  EXPECT_TRUE(trace.Saw("File Open Error"));
}

}  // namespace
}  // namespace brevan::shell
