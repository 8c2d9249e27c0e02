#include "shell/prepare_temp_copy.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>

#include "deploy_fixture.h"
#include "elf_fixture.h"
#include "platform/temp_folder.h"
#include "shell/embedded_blocks.h"
#include "shell/version_info.h"

namespace brevan::shell {
namespace {

using platform::ClaimOwnFolder;
using platform::UserTempFolder;

using testing::PathExists;

struct TempCase {
  const char* tmpdir;
  const char* xdg;
  const char* expected;  // "" means the lookup fails
};

TEST(UserTempFolderTest, TmpdirThenXdgRuntimeDirThenTmp) {
  testing::ScratchFolder a;
  testing::ScratchFolder b;
  const std::string aSlash = a.path() + "/";
  const std::string bSlash = b.path() + "/";
  const TempCase cases[] = {
      {a.path().c_str(), b.path().c_str(), aSlash.c_str()},
      {aSlash.c_str(), nullptr, aSlash.c_str()},
      {"", b.path().c_str(), bSlash.c_str()},
      {nullptr, b.path().c_str(), bSlash.c_str()},
      {nullptr, nullptr, "/tmp/"},
      {"", "", "/tmp/"},
      {"/no/such/folder", b.path().c_str(), ""},
      {"relative/tmp", nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserTempFolder(c.tmpdir, c.xdg), c.expected)
        << (c.tmpdir ? c.tmpdir : "(unset)") << " / " << (c.xdg ? c.xdg : "(unset)");
  }
}

// Another user who may rename entries in the temporary folder could swap our working folder for
// theirs between our check and our use: such a folder is not used at all.
TEST(UserTempFolderTest, AFolderOthersMayChangeIsRefusedUnlessSticky) {
  testing::ScratchFolder scratch;
  const std::string folder = scratch.path() + "/shared";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  struct Case {
    mode_t mode;
    bool used;
  } cases[] = {
      {0700, true},  {0755, true},  {01777, true}, {01770, true},
      {0777, false}, {0770, false}, {0757, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    EXPECT_EQ(UserTempFolder(folder.c_str(), nullptr), c.used ? folder + "/" : "")
        << std::oct << c.mode;
  }
  if (::chmod(folder.c_str(), 0755) == 0 && ::chown(folder.c_str(), 65534, 65534) == 0) {
    EXPECT_EQ(UserTempFolder(folder.c_str(), nullptr), "") << "another user's folder";
  }
}

TEST(ClaimOwnFolderTest, CreatesPrivateFolderAndRefusesLinksAndForeignFolders) {
  testing::ScratchFolder scratch;
  const std::string mine = scratch / "mine";
  ASSERT_TRUE(ClaimOwnFolder(mine));
  struct stat st {};
  ASSERT_EQ(::stat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(ClaimOwnFolder(mine)) << "an existing folder of ours is fine";

  const std::string link = scratch / "link";
  ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
  EXPECT_FALSE(ClaimOwnFolder(link));
  testing::WriteText(scratch / "file", "x");
  EXPECT_FALSE(ClaimOwnFolder(scratch / "file"));
}

// Runs PrepareTempCopy with the temporary folder pointed at a scratch folder and records what it
// asks of the application.
class PrepareTempCopyTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  std::string temp = scratch / "tmp";
  std::string working = temp + "/ZIDI/";
  testing::ScopedEnv tmpdir{"TMPDIR", temp.c_str()};
  int endRequests = 0;
  std::vector<std::string> messages;

  void SetUp() override { ::mkdir(temp.c_str(), 0700); }

  TempCopyResult Run(const std::string& programPath) {
    return PrepareTempCopy({programPath,
                            {"--sim", "brevan"},
                            [this] { ++endRequests; },
                            [this](const std::string& text, const std::string& caption) {
                              messages.push_back(caption + ": " + text);
                            },
                            {}});
  }

  std::string TaggedProgram(const std::string& folder, const std::string& name) {
    ::mkdir(folder.c_str(), 0700);
    testing::WriteFile(folder + "/" + name, testing::BuildElf({true, false, ".brevan_version",
                                                               EncodeVersionInfo(kOwnVersion)}));
    return folder + "/" + name;
  }
};

TEST_F(PrepareTempCopyTest, NoTemporaryFolderShowsTheMessageAndEnds) {
  testing::ScopedEnv broken("TMPDIR", (scratch / "gone").c_str());
  testing::TraceRecorder trace;
  const auto result = Run(TaggedProgram(scratch / "app", "prog"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kTempFolderError);
  EXPECT_EQ(messages, std::vector<std::string>{"ERROR: Get Temp Path Error!!"});
  EXPECT_EQ(endRequests, 1);
  EXPECT_TRUE(trace.lines.empty());
}

TEST_F(PrepareTempCopyTest, ATemporaryFolderOthersMayWriteIsRefusedAndNothingIsPutThere) {
  ASSERT_EQ(::chmod(temp.c_str(), 0777), 0);
  const auto result = Run(TaggedProgram(scratch / "app", "prog"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kTempFolderError);
  EXPECT_EQ(messages, std::vector<std::string>{"ERROR: Get Temp Path Error!!"});
  EXPECT_FALSE(PathExists(working));
  EXPECT_EQ(endRequests, 1);
}

TEST_F(PrepareTempCopyTest, MarkerInProgramFolderRunsInPlaceAndTouchesNothing) {
  testing::TraceRecorder trace;
  const auto result = Run(TaggedProgram(scratch / "card-ZIDI-folder", "prog"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kRunHere);
  EXPECT_EQ(result.workingFolder, working);
  EXPECT_EQ(result.sysFolder, working + "sys/");
  EXPECT_FALSE(result.sysFolderIsOurs);
  EXPECT_FALSE(PathExists(working));
  EXPECT_EQ(endRequests, 0);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"same dir."});
}

// The fixture program is a bare ELF shell the system cannot execute, so this also shows what
// happens when the copy cannot be started: this process keeps running instead of ending.
TEST_F(PrepareTempCopyTest, LowerCaseMarkerIsNotTheWorkingFolderAndFailedStartRunsHere) {
  testing::TraceRecorder trace;
  const auto result = Run(TaggedProgram(scratch / "zidi", "prog"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kStartFailed);
  EXPECT_TRUE(trace.Saw("not same dir."));
  EXPECT_TRUE(trace.Saw("copy file:1"));
  EXPECT_EQ(testing::ReadFile(working + "prog"), testing::ReadFile(scratch / "zidi/prog"));
  EXPECT_TRUE(result.sysFolderIsOurs);
  EXPECT_EQ(endRequests, 0);
}

// Another tagged program beside the running one, sorted after it, must not be what is copied
// (and started) unless the running file lacks the tag itself.
TEST_F(PrepareTempCopyTest, TheRunningFileIsCopiedWhenItCarriesTheTagElseTheSearchDecides) {
  struct Case {
    bool runningTagged;
    const char* copied;
    const char* notCopied;
  };
  for (const Case& c :
       {Case{true, "brevan-inside", "zz-other"}, Case{false, "zz-other", "brevan-inside"}}) {
    SCOPED_TRACE(c.runningTagged);
    testing::ScratchFolder app;
    const std::string running =
        c.runningTagged ? TaggedProgram(app.path(), "brevan-inside") : app / "brevan-inside";
    if (!c.runningTagged) testing::WriteText(running, "a program without its record");
    TaggedProgram(app.path(), "zz-other");
    Run(running);
    EXPECT_EQ(testing::ReadFile(working + c.copied), testing::ReadFile(app / c.copied));
    EXPECT_FALSE(PathExists(working + c.notCopied));
  }
}

TEST_F(PrepareTempCopyTest, StaleWorkingFolderIsRebuiltAndNothingToStartRunsHere) {
  ::mkdir(working.c_str(), 0700);
  ::mkdir((working + "sys").c_str(), 0700);
  testing::WriteText(working + "stale.txt", "old");
  testing::WriteText(working + "sys/pass.wav", "old");
  ::mkdir((scratch / "app").c_str(), 0700);
  testing::WriteText(scratch / "app/prog", "not ours");
  testing::TraceRecorder trace;
  const auto result = Run(scratch / "app/prog");
  EXPECT_EQ(result.outcome, TempCopyOutcome::kNothingToStart);
  EXPECT_TRUE(result.sysFolderIsOurs);
  EXPECT_FALSE(PathExists(working + "stale.txt"));
  EXPECT_FALSE(PathExists(working + "sys/pass.wav"));
  EXPECT_TRUE(PathExists(working + "sys"));
  EXPECT_TRUE(trace.Saw("copy file:0"));
  EXPECT_EQ(endRequests, 0) << "with nothing started, this process must keep running";
}

TEST_F(PrepareTempCopyTest, WorkingFolderThatIsALinkIsLeftAlone) {
  const std::string elsewhere = scratch / "elsewhere";
  ::mkdir(elsewhere.c_str(), 0700);
  testing::WriteText(elsewhere + "/keep.txt", "keep");
  ASSERT_EQ(::symlink(elsewhere.c_str(), (temp + "/ZIDI").c_str()), 0);
  const auto result = Run(TaggedProgram(scratch / "app", "prog"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kForeignFolder);
  EXPECT_FALSE(result.sysFolderIsOurs);
  EXPECT_TRUE(PathExists(elsewhere + "/keep.txt"));
  EXPECT_FALSE(PathExists(elsewhere + "/prog"));
  EXPECT_EQ(endRequests, 0);
}

// Another user able to rename entries could swap the working folder, or its sys folder, for a
// link to a folder of their choosing between two steps. Each case makes that swap at a point of
// the start-up (seen on the trace) and checks that nothing is written into, or deleted from, the
// folder the link leads to: every step after the check goes on in the folder that was checked.
TEST_F(PrepareTempCopyTest, AFolderSwappedForALinkBetweenStepsIsNeverWrittenThrough) {
  struct Case {
    const char* when;     // the trace line on which the swap is made
    const char* swapped;  // the folder below the temporary folder swapped for a link
    const char* written;  // what the checked folder, moved away, receives after the swap
  } cases[] = {
      {"copy file:1", "ZIDI", "sys/pass.wav"},
      {"pass.wav", "ZIDI/sys", "pass.wav"},
      {"restartHub", "ZIDI/sys", "restartHub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.when) + " / " + c.swapped);
    testing::ScratchFolder app;
    testing::ScratchFolder outside;
    testing::WriteText(outside / "keep.txt", "keep");
    auto program =
        testing::BuildElf({true, false, ".brevan_version", EncodeVersionInfo(kOwnVersion)});
    for (const auto tag : {kPassSoundTag, kHubRestartTag}) {
      while (program.size() % kBlockAlignment) program.push_back(0);
      const std::string payload = "payload of " + std::string(tag);
      const auto header = EncodeBlockHeader(tag, static_cast<std::uint32_t>(payload.size()));
      ASSERT_TRUE(header);
      program.insert(program.end(), header->begin(), header->end());
      program.insert(program.end(), payload.begin(), payload.end());
    }
    testing::WriteFile(app / "prog", program);

    const std::string swapped = temp + "/" + c.swapped;
    const std::string moved = swapped + ".moved";
    bool swappedOnce = false;
    platform::SetTraceObserver([&](const std::string& line) {
      const bool due = line == c.when || (line.size() > std::strlen(c.when) &&
                                          line.compare(line.size() - std::strlen(c.when),
                                                       std::string::npos, c.when) == 0 &&
                                          line[line.size() - std::strlen(c.when) - 1] == '/');
      if (!due || swappedOnce) return;
      swappedOnce = ::rename(swapped.c_str(), moved.c_str()) == 0 &&
                    ::symlink(outside.path().c_str(), swapped.c_str()) == 0;
    });
    Run(app / "prog");
    platform::SetTraceObserver(nullptr);
    ASSERT_TRUE(swappedOnce);

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(outside.path())) {
      left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(testing::ReadFile(outside / "keep.txt"),
              (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(PathExists(moved + "/" + c.written));
    ::unlink(swapped.c_str());
    std::filesystem::remove_all(moved);
    std::filesystem::remove_all(working);
  }
}

// A working folder that is a mount point (here a bind mount of another folder of ours) holds
// somebody else's files: nothing in it is deleted and nothing is put in it. Runs in a mount
// namespace of its own, so nothing stays mounted whatever happens; needs the right to make one.
TEST_F(PrepareTempCopyTest, AWorkingFolderThatIsAMountPointIsLeftAlone) {
  testing::ScratchFolder outside;
  testing::WriteText(outside / "keep.txt", "keep");
  ::mkdir(working.c_str(), 0700);
  const std::string program = TaggedProgram(scratch / "app", "prog");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(outside.path().c_str(), working.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(77);
    }
    const auto result = Run(program);
    const bool untouched = PathExists(outside / "keep.txt") && !PathExists(outside / "prog") &&
                           !PathExists(outside / "sys");
    ::_exit(result.outcome == TempCopyOutcome::kForeignFolder && untouched ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no right to make a mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(PathExists(outside / "keep.txt"));
  EXPECT_FALSE(PathExists(outside / "prog"));
}

TEST_F(PrepareTempCopyTest, WorkingFolderOfAnotherUserIsReportedAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  ::mkdir(working.c_str(), 0755);
  testing::WriteText(working + "theirs.txt", "theirs");
  ASSERT_EQ(::chown(working.c_str(), 65534, 65534), 0);
  testing::TraceRecorder trace;
  const auto result = Run(TaggedProgram(scratch / "app", "prog"));
  EXPECT_EQ(result.outcome, TempCopyOutcome::kForeignFolder);
  EXPECT_TRUE(PathExists(working + "theirs.txt"));
  EXPECT_FALSE(PathExists(working + "prog"));
  EXPECT_TRUE(trace.Saw("not our folder, left alone: " + working));
  EXPECT_EQ(endRequests, 0);
}

}  // namespace
}  // namespace brevan::shell
