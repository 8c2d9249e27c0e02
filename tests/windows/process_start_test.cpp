// Starting programs on Windows: a run whose output and status are collected, its time limit and
// output limit, and what is refused before anything starts.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/windows/wine_path.h"

namespace brevan::platform {
namespace {

const std::string kCli = testing::WinePath(BREVAN_CLI_PATH);

TEST(RunCheckedProgram, CollectsOutputAndStatusWithinItsLimits) {
  ProgramRun run = RunCheckedProgram(kCli, {"sims"}, 30000, 4096);
  ASSERT_EQ(run.end, ProgramEnd::kExited) << run.why;
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("brevan"), std::string::npos) << run.output;
  EXPECT_FALSE(run.outputCut);

  // Arguments with blanks and quotes arrive as one argument each: the unknown profile is named
  // back whole in the one-line error.
  run = RunCheckedProgram(kCli, {"--sim", "a \"b\" c", "list"}, 30000, 4096);
  ASSERT_EQ(run.end, ProgramEnd::kExited) << run.why;
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errors.find("'a \"b\" c'"), std::string::npos) << run.errors;

  run = RunCheckedProgram(kCli, {"sims"}, 30000, 10);
  EXPECT_EQ(run.output.size(), 10u);
  EXPECT_TRUE(run.outputCut);
}

TEST(RunCheckedProgram, AProgramStillRunningAtTheLimitIsStopped) {
  const ProgramRun run =
      RunCheckedProgram(kCli, {"--sim", "demo", "watch", "--for", "60"}, 500, 4096);
  EXPECT_EQ(run.end, ProgramEnd::kTimedOut);
}

TEST(RunCheckedProgram, MissingFilesAndFoldersStartNothing) {
  EXPECT_EQ(RunCheckedProgram("Z:\\no\\such\\program.exe", {}, 1000, 64).end, ProgramEnd::kNoFile);
  const std::string folder = kCli.substr(0, kCli.rfind('\\'));
  const ProgramRun run = RunCheckedProgram(folder, {}, 1000, 64);
  EXPECT_EQ(run.end, ProgramEnd::kRefused);
  EXPECT_EQ(run.why, "a folder");
}

}  // namespace
}  // namespace brevan::platform
