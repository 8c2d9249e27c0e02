#include "platform/working_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "deploy_fixture.h"

namespace brevan::shell {
namespace {

using platform::WorkingFolder;

using testing::PathExists;

// The started program runs detached; its mark shows up a little later.
bool AppearsSoon(const std::string& path) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!PathExists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class WorkingFolderTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  WorkingFolder working;

  void SetUp() override {
    std::string why;
    const WorkingFolder base = WorkingFolder::OpenBase(scratch.path(), why);
    ASSERT_TRUE(base.ok()) << why;
    ASSERT_EQ(base.Rebuild("ZIDI", working, why), WorkingFolder::Claim::kReady) << why;
  }

  // A compiled program that, started with "mark", leaves a mark in the folder it runs in (a
  // script cannot be started through a descriptor that closes on exec).
  void PutProgram(const std::string& path, mode_t mode) {
    testing::WriteFile(path, testing::ReadFile("/usr/bin/touch"));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
};

// What the held folder holds is read and written as it stands: a link planted under a name is
// neither read through nor counted as a file, and a write to it replaces nothing it points to.
TEST_F(WorkingFolderTest, ALinkInTheHeldFolderIsNeitherReadNorWrittenThrough) {
  const std::string outside = scratch / "outside";
  testing::WriteText(outside, "outside");
  ASSERT_EQ(::symlink(outside.c_str(), (scratch / "ZIDI/link").c_str()), 0);
  EXPECT_FALSE(working.Read("link"));
  EXPECT_FALSE(working.HasFile("link"));
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_FALSE(working.Write("link", bytes, 0600));
  const auto kept = testing::ReadFile(outside);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "outside");
  // The same name as a file of its own is read.
  testing::WriteText(scratch / "ZIDI/file", "inside");
  const auto read = working.Read("file");
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), "inside");
}

// The program is started from the folder that was made and checked, in it, even when that folder
// was renamed away and a link put in its place after the checks.
TEST_F(WorkingFolderTest, LaunchStartsTheProgramOfTheHeldFolderInThatFolder) {
  const std::string held = scratch / "held";
  const std::string elsewhere = scratch / "elsewhere";
  ::mkdir(elsewhere.c_str(), 0700);
  PutProgram(scratch / "ZIDI/prog", 0700);
  PutProgram(elsewhere + "/prog", 0700);
  ASSERT_EQ(::rename((scratch / "ZIDI").c_str(), held.c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), (scratch / "ZIDI").c_str()), 0);
  std::string why;
  ASSERT_TRUE(working.Launch("prog", {"mark"}, why)) << why;
  EXPECT_TRUE(AppearsSoon(held + "/mark"));
  EXPECT_FALSE(PathExists(elsewhere + "/mark"));
}

TEST_F(WorkingFolderTest, LaunchRefusesAFileThatIsNotOursToRun) {
  const std::string target = scratch / "target";
  PutProgram(target, 0700);
  struct Case {
    const char* name;
    mode_t mode;  // 0: a link to `target` instead of a file
  } cases[] = {{"writable-by-others", 0757}, {"writable-by-group", 0770}, {"link", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = working.path() + c.name;
    if (c.mode) {
      PutProgram(path, c.mode);
    } else {
      ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    }
    std::string why;
    EXPECT_FALSE(working.Launch(c.name, {"mark"}, why));
    EXPECT_FALSE(why.empty());
  }
  std::string why;
  EXPECT_FALSE(working.Launch("missing", {}, why));
}

}  // namespace
}  // namespace brevan::shell
