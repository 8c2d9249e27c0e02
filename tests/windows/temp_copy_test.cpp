// The start-up's working copy on Windows, run under Wine: the embedded files unpacked from a
// program file, and the whole step with the temporary folder moved into a scratch folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/delete_folder_tree.h"
#include "shell/embedded_blocks.h"
#include "shell/extract_embedded_files.h"
#include "shell/find_tagged_program_file.h"
#include "shell/prepare_temp_copy.h"
#include "tests/support/trace_lines.h"
#include "tests/windows/scratch_folder.h"
#include "tests/windows/unix_link.h"
#include "tests/windows/wine_path.h"

namespace brevan::shell {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because
// nothing is inserted.
std::string ReadText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Binary mode keeps the bytes exactly, with no line-ending translation, so program images and
// payloads are written as given.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Program bytes followed by tagged blocks, each at a 16-byte boundary.
struct Image {
  std::string bytes;
  Image& Raw(const std::string& text) {
    bytes += text;
    return *this;
  }
  Image& Block(std::string_view tag, const std::string& payload) {
    // Pads with zero bytes up to the next multiple of kBlockAlignment before each header; after
    // the 15 bytes of "MZ program text", one zero is added and the header starts at 16.
    bytes.resize((bytes.size() + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment, '\0');
    const auto header = EncodeBlockHeader(tag, static_cast<std::uint32_t>(payload.size()));
    bytes.append(header->begin(), header->end());
    bytes += payload;
    return *this;
  }
};

// Gives each test its own scratch folder; SetUp stops the test when none could be made, because
// path() is then empty.
class ScratchTest : public ::testing::Test {
 protected:
  testing::WindowsScratchFolder folder;
  // Members are built in declaration order, so folder already exists here and this copies its
  // final path.
  std::string scratch = folder.path();

  void SetUp() override { ASSERT_FALSE(scratch.empty()); }
};

using ExtractTest = ScratchTest;

// Two blocks share the sound tag; the later one is the file left behind, replacing the 1000-byte
// file already there.
TEST_F(ExtractTest, BothFilesAreWrittenTheLaterOfTwoSameTagsWinsAndOldContentGoes) {
  const std::string sys = scratch + "\\sys";
  ASSERT_TRUE(::CreateDirectoryA(sys.c_str(), nullptr));
  WriteText(sys + "\\pass.wav", std::string(1000, 'z'));
  WriteText(scratch + "\\program.exe", Image()
                                           .Raw("MZ program text")
                                           .Block(kPassSoundTag, "old sound")
                                           .Block(kHubRestartTag, "hub program")
                                           .Block(kPassSoundTag, "new sound")
                                           .bytes);
  // The result counts all three blocks, though only two files remain.
  EXPECT_EQ(ExtractEmbeddedFiles(sys + "\\", scratch + "\\program.exe"), 3u);
  EXPECT_EQ(ReadText(sys + "\\pass.wav"), "new sound");
  EXPECT_EQ(ReadText(sys + "\\restartHub.exe"), "hub program");
}

// Three ways to get nothing: a program file without blocks, a destination folder that does not
// exist, and a program file that cannot be opened.
TEST_F(ExtractTest, NothingIsWrittenWithoutBlocksFolderOrProgram) {
  const std::string sys = scratch + "\\sys";
  ASSERT_TRUE(::CreateDirectoryA(sys.c_str(), nullptr));
  WriteText(scratch + "\\plain.exe", std::string(4096, 'p'));
  EXPECT_EQ(ExtractEmbeddedFiles(sys, scratch + "\\plain.exe"), 0u);
  EXPECT_FALSE(Exists(sys + "\\pass.wav"));

  WriteText(scratch + "\\program.exe", Image().Block(kPassSoundTag, "sound").bytes);
  EXPECT_EQ(ExtractEmbeddedFiles(scratch + "\\absent", scratch + "\\program.exe"), 0u);
  // The destination folder is not created on demand.
  EXPECT_FALSE(Exists(scratch + "\\absent"));

  testing::TraceLines trace;
  EXPECT_EQ(ExtractEmbeddedFiles(sys, scratch + "\\missing.exe"), 0u);
  // A program that cannot be opened is reported in the trace, while the result stays 0.
  EXPECT_TRUE(trace.Has("File Open Error"));
}

// The temporary folder is moved by the variable GetTempPath reads first.
class PrepareTempCopyTest : public ScratchTest {
 protected:
  std::string temp;
  std::string working;
  std::string savedTmp;
  int endRequests = 0;
  std::vector<std::string> messages;

  // Points TMP at a fresh folder inside the scratch folder and keeps the old value for TearDown;
  // the working folder is that folder's ZIDI subfolder, with a trailing backslash.
  void SetUp() override {
    ScratchTest::SetUp();
    char saved[MAX_PATH + 1] = {};
    ::GetEnvironmentVariableA("TMP", saved, sizeof saved);
    savedTmp = saved;
    temp = scratch + "\\tmp";
    ASSERT_TRUE(::CreateDirectoryA(temp.c_str(), nullptr));
    ::SetEnvironmentVariableA("TMP", temp.c_str());
    working = temp + "\\ZIDI\\";
  }
  // Restores TMP, or removes it when it was unset or empty, so later tests see the machine's own
  // temporary folder.
  void TearDown() override {
    ::SetEnvironmentVariableA("TMP", savedTmp.empty() ? nullptr : savedTmp.c_str());
  }

  // Runs the whole step for one program path with --help as its arguments, counting end requests
  // and recording each message as caption and text.
  TempCopyResult Run(const std::string& programPath) {
    return PrepareTempCopy({programPath,
                            {"--help"},
                            [this] { ++endRequests; },
                            [this](const std::string& text, const std::string& caption) {
                              messages.push_back(caption + ": " + text);
                            }});
  }

  static std::string Cli() { return testing::WinePath(BREVAN_CLI_PATH); }

  // The headless front end carries the version record; blocks after it leave it a program.
  std::string TaggedProgram(const std::string& folder, const std::string& name) {
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string program = folder + "\\" + name;
    WriteText(program, Image()
                           .Raw(ReadText(Cli()))
                           .Block(kPassSoundTag, "sound")
                           .Block(kHubRestartTag, "hub program")
                           .bytes);
    return program;
  }
};

// TMP names a folder that was never made, so the step reports the temporary-folder error, shows
// one message and asks the program to end.
TEST_F(PrepareTempCopyTest, NoTemporaryFolderShowsTheMessageAndEnds) {
  ::SetEnvironmentVariableA("TMP", (scratch + "\\gone").c_str());
  const auto result = Run(TaggedProgram(scratch + "\\app", "prog.exe"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kTempFolderError);
  EXPECT_EQ(messages, std::vector<std::string>{"ERROR: Get Temp Path Error!!"});
  EXPECT_EQ(endRequests, 1);
}

TEST_F(PrepareTempCopyTest, MarkerInProgramFolderRunsInPlaceAndTouchesNothing) {
  // With the marker in the program's folder name, the result names the working and sys folders
  // under TMP but creates neither and asks for no end.
  const auto result = Run(TaggedProgram(scratch + "\\card-ZIDI-folder", "prog.exe"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kRunHere);
  EXPECT_EQ(result.workingFolder, working);
  EXPECT_EQ(result.sysFolder, working + "sys\\");
  EXPECT_FALSE(result.sysFolderIsOurs);
  EXPECT_FALSE(Exists(working));
  EXPECT_EQ(endRequests, 0);
}

// A stale file in the working folder and a second tagged program beside the original show that the
// working folder is emptied first and only the running file is copied.
TEST_F(PrepareTempCopyTest, TheProgramIsCopiedItsFilesUnpackedAndTheCopyStarted) {
  const std::string program = TaggedProgram(scratch + "\\app", "brevan-inside.exe");
  WriteText(scratch + "\\app\\zz-other.exe", ReadText(Cli()));
  ::CreateDirectoryA(working.c_str(), nullptr);
  WriteText(working + "stale.txt", "old");
  testing::TraceLines trace;
  const auto result = Run(program);
  EXPECT_EQ(result.outcome, TempCopyOutcome::kCopyStarted);
  EXPECT_TRUE(trace.Has("copy file:1"));
  EXPECT_EQ(ReadText(working + "brevan-inside.exe"), ReadText(program));
  EXPECT_FALSE(Exists(working + "zz-other.exe"));
  EXPECT_FALSE(Exists(working + "stale.txt"));
  EXPECT_TRUE(result.sysFolderIsOurs);
  EXPECT_EQ(ReadText(working + "sys\\pass.wav"), "sound");
  EXPECT_EQ(ReadText(working + "sys\\restartHub.exe"), "hub program");
  EXPECT_EQ(endRequests, 1);
}

// The running file is what is copied when it carries the version record; only without it does
// the search of its folder tree decide (by bare name, in name order, the last match winning).
TEST_F(PrepareTempCopyTest, TheRunningFileIsChosenWhenTaggedElseTheTreeSearchDecides) {
  struct Case {
    const char* name;
    bool runningTagged;
    const char* otherTagged;  // relative to the program's folder, or empty
    const char* expected;
  };
  // A tagged running file wins over another; an untagged one falls back to a tagged file beside it
  // or in a subfolder; with no tagged file the answer is empty.
  const Case cases[] = {
      {"running-tagged", true, "zz-other.exe", "brevan-inside.exe"},
      {"beside", false, "zz-other.exe", "zz-other.exe"},
      {"in-subfolder", false, "sub\\zz-other.exe", "zz-other.exe"},
      {"none", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string app = scratch + "\\" + c.name;
    ASSERT_TRUE(::CreateDirectoryA(app.c_str(), nullptr));
    ::CreateDirectoryA((app + "\\sub").c_str(), nullptr);
    const std::string running = app + "\\brevan-inside.exe";
    if (c.runningTagged) {
      TaggedProgram(app, "brevan-inside.exe");
    } else {
      WriteText(running, "a program without its record");
    }
    if (*c.otherTagged) WriteText(app + "\\" + c.otherTagged, ReadText(Cli()));
    EXPECT_EQ(ProgramFileToCopy(running), c.expected);
  }
}

// When ZIDI in TMP is a Unix link to another folder, the step stops with kForeignFolder and
// neither deletes nor writes anything through the link.
TEST_F(PrepareTempCopyTest, AWorkingFolderThatIsALinkIsLeftAlone) {
  const std::string elsewhere = scratch + "\\elsewhere";
  ASSERT_TRUE(::CreateDirectoryA(elsewhere.c_str(), nullptr));
  WriteText(elsewhere + "\\keep.txt", "keep");
  // The link can only be made under Wine; elsewhere the test is skipped.
  if (!testing::MakeUnixLink(temp + "\\ZIDI", elsewhere)) GTEST_SKIP() << "not under Wine";
  const auto result = Run(TaggedProgram(scratch + "\\app", "prog.exe"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kForeignFolder);
  EXPECT_FALSE(result.sysFolderIsOurs);
  EXPECT_EQ(ReadText(elsewhere + "\\keep.txt"), "keep");
  EXPECT_FALSE(Exists(elsewhere + "\\prog.exe"));
  EXPECT_EQ(endRequests, 0);
  // Removes the link itself rather than its target, then waits for the path to be gone so the
  // scratch folder can be deleted.
  if (testing::RunUnix("rm", {testing::UnixPath(temp + "\\ZIDI")})) {
    testing::AwaitPath(temp + "\\ZIDI", false);
  }
}

// A program file without the version record has nothing to copy: the trace says copy file:0, it
// runs here, and the sys folder still counts as its own.
TEST_F(PrepareTempCopyTest, AnUntaggedProgramStartsNothingAndRunsHere) {
  ::CreateDirectoryA((scratch + "\\app").c_str(), nullptr);
  WriteText(scratch + "\\app\\prog.exe", "not ours");
  testing::TraceLines trace;
  const auto result = Run(scratch + "\\app\\prog.exe");
  EXPECT_EQ(result.outcome, TempCopyOutcome::kNothingToStart);
  EXPECT_TRUE(result.sysFolderIsOurs);
  EXPECT_TRUE(trace.Has("copy file:0"));
  EXPECT_EQ(endRequests, 0);
}

}  // namespace
}  // namespace brevan::shell
