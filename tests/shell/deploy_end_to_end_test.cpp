// Runs the packaged demo program the way a user would start the desktop program and follows it
// into its working copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "shell/embedded_blocks.h"
#include "deploy_fixture.h"

extern char** environ;

namespace brevan::shell {
namespace {

using testing::PathExists;

std::vector<std::string> Lines(const std::string& path) {
  const auto bytes = testing::ReadFile(path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DeployEndToEndTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  std::string temp = scratch / "tmp";
  std::string report = scratch / "report.txt";

  void SetUp() override { ::mkdir(temp.c_str(), 0700); }

  // Installs the demo under `folder` and runs it there; returns its exit status.
  int RunFrom(const std::string& folder, const std::string& name) {
    ::mkdir(folder.c_str(), 0755);
    const std::string program = folder + "/" + name;
    testing::WriteFile(program, testing::ReadFile(BREVAN_DEPLOY_DEMO));
    ::chmod(program.c_str(), 0755);
    std::vector<std::string> env = {"TMPDIR=" + temp, "BREVAN_DEPLOY_DEMO_REPORT=" + report};
    for (char** e = environ; *e; ++e) {
      const std::string var = *e;
      if (var.rfind("TMPDIR=", 0) != 0 && var.rfind("BREVAN_DEPLOY_DEMO_REPORT=", 0) != 0) {
        env.push_back(var);
      }
    }
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string a0 = program, a1 = "--sim", a2 = "brevan", a3 = "--trace";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // The copy runs on its own; wait (generously) until it has written its line.
  std::vector<std::string> WaitForLines(std::size_t count) {
    for (int i = 0; i < 400; ++i) {
      auto lines = Lines(report);
      if (lines.size() >= count) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Lines(report);
  }
};

TEST_F(DeployEndToEndTest, StartFromAnyFolderHandsOverToTheCopyWithTheSameOptions) {
  const std::string working = temp + "/ZIDI/";
  ASSERT_EQ(RunFrom(scratch / "opt", "brevan-demo"), 0);
  // Both write their line; the copy may well be first.
  EXPECT_THAT(
      WaitForLines(2),
      ::testing::UnorderedElementsAre(
          "outcome=1 end=1 exe=" + (scratch / "opt/brevan-demo") + " args=--sim,brevan,--trace",
          "outcome=0 end=0 exe=" + working + "brevan-demo args=--sim,brevan,--trace"));

  // The copy is the program file itself, blocks and all.
  EXPECT_EQ(testing::ReadFile(working + "brevan-demo"), testing::ReadFile(BREVAN_DEPLOY_DEMO));
  const auto wav = testing::ReadFile(working + "sys/pass.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(testing::ReadFile(working + "sys/" + std::string(kHubRestartFileName)),
            testing::ReadFile(BREVAN_RESTART_HUB));
  EXPECT_EQ(::access((working + "sys/restartHub").c_str(), X_OK), 0);
}

TEST_F(DeployEndToEndTest, StartFromAFolderNamedZidiRunsInPlace) {
  ASSERT_EQ(RunFrom(scratch / "ZIDI", "brevan-demo"), 0);
  const auto lines = Lines(report);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "outcome=0 end=0 exe=" + (scratch / "ZIDI/brevan-demo") + " args=--sim,brevan,--trace");
  EXPECT_FALSE(PathExists(temp + "/ZIDI"));
}

}  // namespace
}  // namespace brevan::shell
