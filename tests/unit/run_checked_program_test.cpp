// Running a helper program and taking its output: only a file we trust, exactly the arguments
// given, an empty environment, and never past the time limit.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/process.h"
#include "tests/support/scratch_folder.h"

namespace brevan::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kPlentyMs = 20000;  // only a hang would use it up

class RunCheckedProgramTest : public ::testing::Test {
 protected:
  // A copy of a system program in the scratch folder, with the given mode.
  std::string Copy(const char* program, fs::perms mode) {
    const fs::path target = dir / fs::path(program).filename();
    fs::copy_file(program, target);
    fs::permissions(target, mode);
    return target.string();
  }

  testing::ScratchFolder scratch{"brevan-run"};
  fs::path dir = scratch.Path();
};

TEST_F(RunCheckedProgramTest, ArgumentsGoAsGivenWithNoShellAndNoEnvironment) {
  ::setenv("BREVAN_SHOULD_NOT_PASS", "1", 1);
  ProgramRun run =
      RunCheckedProgram("/usr/bin/echo", {"a  b", "$HOME", ";", "*", ""}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kExited);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "a  b $HOME ; * \n");

  run = RunCheckedProgram("/usr/bin/env", {}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kExited);
  EXPECT_EQ(run.output, "");
  ::unsetenv("BREVAN_SHOULD_NOT_PASS");
}

TEST_F(RunCheckedProgramTest, ExitStatusAndStandardErrorAreKeptApart) {
  ProgramRun run = RunCheckedProgram("/usr/bin/false", {}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kExited);
  EXPECT_EQ(run.exitStatus, 1);

  run = RunCheckedProgram("/usr/bin/ls", {"/nonexistent-brevan-path"}, kPlentyMs, 4096);
  EXPECT_EQ(run.end, ProgramEnd::kExited);
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("nonexistent-brevan-path"), std::string::npos) << run.errors;

  // Standard input is /dev/null: a program reading it ends at once.
  run = RunCheckedProgram("/usr/bin/head", {"-c", "10"}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kExited);
  EXPECT_EQ(run.output, "");
}

TEST_F(RunCheckedProgramTest, OutputPastTheLimitIsReadAndDropped) {
  // Far more than a pipe holds: a reader that stopped at the limit would leave it blocked.
  const ProgramRun run =
      RunCheckedProgram("/usr/bin/head", {"-c", "1000000", "/dev/zero"}, kPlentyMs, 10);
  EXPECT_EQ(run.end, ProgramEnd::kExited);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, std::string(10, '\0'));
  EXPECT_TRUE(run.outputCut);
}

TEST_F(RunCheckedProgramTest, AProgramStillRunningAtTheLimitIsStopped) {
  const ProgramRun run = RunCheckedProgram("/usr/bin/sleep", {"1000"}, 100, 100);
  EXPECT_EQ(run.end, ProgramEnd::kTimedOut);
}

TEST_F(RunCheckedProgramTest, OnlyARegularFileOfRootOrThisUserThatNobodyElseMayWriteRuns) {
  struct Case {
    const char* what;
    std::string path;
    ProgramEnd end;
    const char* why;
  } cases[] = {
      {"missing", (dir / "missing").string(), ProgramEnd::kNoFile, ""},
      {"in a missing folder", (dir / "no" / "true").string(), ProgramEnd::kNoFile, ""},
      {"a folder", (dir / "folder").string(), ProgramEnd::kRefused, "not a regular file"},
      {"a device", "/dev/null", ProgramEnd::kRefused, "not a regular file"},
  };
  fs::create_directory(dir / "folder");
  for (const auto& c : cases) {
    const ProgramRun run = RunCheckedProgram(c.path, {}, kPlentyMs, 100);
    EXPECT_EQ(run.end, c.end) << c.what;
    EXPECT_NE(run.why.find(c.why), std::string::npos) << c.what << ": " << run.why;
  }

  const std::string ownCopy = Copy("/usr/bin/true", fs::perms::owner_all);
  EXPECT_EQ(RunCheckedProgram(ownCopy, {}, kPlentyMs, 100).end, ProgramEnd::kExited);
  for (const fs::perms writable : {fs::perms::group_write, fs::perms::others_write}) {
    fs::permissions(ownCopy, fs::perms::owner_all | writable);
    const ProgramRun run = RunCheckedProgram(ownCopy, {}, kPlentyMs, 100);
    EXPECT_EQ(run.end, ProgramEnd::kRefused);
    EXPECT_NE(run.why.find("writable by others"), std::string::npos) << run.why;
  }

  // Not executable: checked, but the system will not start it.
  fs::permissions(ownCopy, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(RunCheckedProgram(ownCopy, {}, kPlentyMs, 100).end, ProgramEnd::kNotStarted);
}

TEST_F(RunCheckedProgramTest, AFileOfAnotherUserIsRefused) {
  const std::string copy =
      Copy("/usr/bin/true", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  if (::chown(copy.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a file away here";
  const ProgramRun run = RunCheckedProgram(copy, {}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kRefused);
  EXPECT_NE(run.why.find("owned by user 65534"), std::string::npos) << run.why;
}

TEST_F(RunCheckedProgramTest, NoLinkIsFollowedNeitherToTheFileNorOnTheWay) {
  // A link named like the helper, to a program that would pass every check itself.
  fs::create_symlink("/usr/bin/false", dir / "link");
  ProgramRun run = RunCheckedProgram((dir / "link").string(), {}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kRefused);
  EXPECT_NE(run.why.find("symbolic link"), std::string::npos) << run.why;

  fs::create_directory_symlink("/usr/bin", dir / "folder-link");
  run = RunCheckedProgram((dir / "folder-link" / "false").string(), {}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kRefused);
  EXPECT_NE(run.why.find((dir / "folder-link").string() + ": a symbolic link"), std::string::npos)
      << run.why;

  run = RunCheckedProgram("usr/bin/false", {}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kRefused);
  EXPECT_NE(run.why.find("not an absolute path"), std::string::npos) << run.why;
}

// Whoever may write a folder on the way may put another program in place of the one checked.
TEST_F(RunCheckedProgramTest, EveryFolderOnTheWayIsRootsOrOursAndClosedToOthers) {
  const fs::perms open = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
  struct Case {
    const char* what;
    std::vector<fs::perms> folders;  // from the scratch folder down; the last holds the program
    const char* why;                 // null: it runs
  } cases[] = {
      {"private folders", {fs::perms::owner_all, fs::perms::owner_all}, nullptr},
      {"a folder others may pass through and read",
       {fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec},
       nullptr},
      {"a sticky folder above, as /tmp",
       {open | fs::perms::sticky_bit, fs::perms::owner_all},
       nullptr},
      {"the file's own folder writable by all", {open}, "writable by others"},
      {"the file's own folder sticky", {open | fs::perms::sticky_bit}, "writable by others"},
      {"the file's own folder writable by the group",
       {fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec},
       "writable by others"},
      {"a folder above writable by all", {open, fs::perms::owner_all}, "writable by others"},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path folder = dir / ("case" + std::to_string(n++));
    fs::create_directory(folder);
    std::vector<fs::path> made{folder};
    for (std::size_t i = 1; i < c.folders.size(); ++i) {
      folder /= "f" + std::to_string(i);
      fs::create_directory(folder);
      made.push_back(folder);
    }
    fs::copy_file("/usr/bin/true", folder / "true");
    fs::permissions(folder / "true", fs::perms::owner_all);
    for (std::size_t i = 0; i < made.size(); ++i) fs::permissions(made[i], c.folders[i]);

    const ProgramRun run = RunCheckedProgram((folder / "true").string(), {}, kPlentyMs, 100);
    if (!c.why) {
      EXPECT_EQ(run.end, ProgramEnd::kExited) << c.what << ": " << run.why;
      continue;
    }
    EXPECT_EQ(run.end, ProgramEnd::kRefused) << c.what;
    EXPECT_NE(run.why.find(c.why), std::string::npos) << c.what << ": " << run.why;
  }
}

TEST_F(RunCheckedProgramTest, AFolderOfAnotherUserOnTheWayIsRefused) {
  fs::create_directory(dir / "theirs");
  Copy("/usr/bin/true", fs::perms::owner_all);
  fs::rename(dir / "true", dir / "theirs" / "true");
  if (::chown((dir / "theirs").c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "cannot give a folder away here";
  }
  const ProgramRun run = RunCheckedProgram((dir / "theirs" / "true").string(), {}, kPlentyMs, 100);
  EXPECT_EQ(run.end, ProgramEnd::kRefused);
  EXPECT_NE(run.why.find("belongs to user 65534"), std::string::npos) << run.why;
}

// The shared folder around our own ones: ours or sticky, or someone else could rename our folders
// away and put theirs in place.
TEST_F(RunCheckedProgramTest, AnOwnHelperRunsOnlyWhereTheSharedFolderIsOursOrSticky) {
  fs::create_directories(dir / "ZIDI" / "sys");
  fs::permissions(dir / "ZIDI", fs::perms::owner_all);
  fs::permissions(dir / "ZIDI" / "sys", fs::perms::owner_all);
  Copy("/usr/bin/true", fs::perms::owner_all);
  fs::rename(dir / "true", dir / "ZIDI" / "sys" / "helper");
  const std::string helper = (dir / "ZIDI" / "sys" / "helper").string();

  ProgramRun run = RunOwnHelper(helper, 2, kPlentyMs);
  EXPECT_EQ(run.end, ProgramEnd::kExited) << run.why;
  EXPECT_EQ(RunOwnHelper((dir / "ZIDI" / "sys" / "none").string(), 2, kPlentyMs).end,
            ProgramEnd::kNoFile);
  // A doubled slash names the same file.
  EXPECT_EQ(RunOwnHelper(dir.string() + "//ZIDI//sys/helper", 2, kPlentyMs).end,
            ProgramEnd::kExited);
  EXPECT_EQ(RunOwnHelper("helper", 2, kPlentyMs).end, ProgramEnd::kRefused);

  if (::chown(dir.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder away here";
  fs::permissions(dir, fs::perms::all);
  run = RunOwnHelper(helper, 2, kPlentyMs);
  EXPECT_EQ(run.end, ProgramEnd::kRefused);
  EXPECT_NE(run.why.find("neither ours nor sticky"), std::string::npos) << run.why;

  fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
  EXPECT_EQ(RunOwnHelper(helper, 2, kPlentyMs).end, ProgramEnd::kExited);
  ASSERT_EQ(::chown(dir.c_str(), ::geteuid(), ::getegid()), 0);
}

// Set while a test wants the file at a path swapped in every process forked from now on: the
// swap then comes after every check the parent made, just before the program is executed.
const char* swapFrom = nullptr;
const char* swapTo = nullptr;
void SwapInChild() {
  if (swapFrom) (void)::rename(swapFrom, swapTo);
}

bool AppearsWithin(const fs::path& path, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (fs::exists(path)) return true;
    ::usleep(10000);
  }
  return fs::exists(path);
}

TEST_F(RunCheckedProgramTest, AnOwnProgramIsStartedAsTheFileCheckedInOurOwnFolder) {
  const fs::path own = dir / "ZIDI";
  fs::create_directory(own);
  fs::permissions(own, fs::perms::owner_all);
  Copy("/usr/bin/touch", fs::perms::owner_all);
  fs::rename(dir / "touch", own / "prog");
  std::string why;

  // Checked, then replaced at its path by another program before it is executed: the file
  // checked (touch, which leaves a mark) is what runs, not the one put in its place.
  Copy("/usr/bin/true", fs::perms::owner_all);
  const std::string from = (dir / "true").string();
  const std::string to = (own / "prog").string();
  static const bool registered = ::pthread_atfork(nullptr, nullptr, SwapInChild) == 0;
  ASSERT_TRUE(registered);
  swapFrom = from.c_str();
  swapTo = to.c_str();
  const bool started =
      LaunchOwnProgram(dir.string(), {"ZIDI"}, "prog", {(dir / "mark").string()}, "/", why);
  swapFrom = nullptr;
  ASSERT_TRUE(started) << why;
  EXPECT_TRUE(AppearsWithin(dir / "mark", 10000)) << "the program put in its place ran";

  struct Case {
    const char* what;
    std::function<void()> make;
    const char* why;
  } cases[] = {
      {"the folder writable by the group",
       [&] { fs::permissions(own, fs::perms::owner_all | fs::perms::group_all); },
       "writable by others"},
      {"the file writable by others",
       [&] { fs::permissions(own / "prog", fs::perms::owner_all | fs::perms::others_write); },
       "writable by others"},
      {"the file a link",
       [&] {
         fs::remove(own / "prog");
         fs::create_symlink("/usr/bin/touch", own / "prog");
       },
       "symbolic link"},
      {"no file", [&] { fs::remove(own / "prog"); }, "No such file"},
  };
  for (const auto& c : cases) {
    fs::remove_all(own);
    fs::create_directory(own);
    fs::permissions(own, fs::perms::owner_all);
    fs::copy_file("/usr/bin/touch", own / "prog");
    fs::permissions(own / "prog", fs::perms::owner_all);
    c.make();
    const fs::path mark = dir / (std::string("mark ") + c.what);
    EXPECT_FALSE(LaunchOwnProgram(dir.string(), {"ZIDI"}, "prog", {mark.string()}, "/", why))
        << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    EXPECT_FALSE(AppearsWithin(mark, 100)) << c.what;
  }
}

}  // namespace
}  // namespace brevan::platform
