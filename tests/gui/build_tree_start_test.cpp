// The desktop program started where the build puts it, with its temporary-copy step on, while
// another tagged program lies beside it (sorted after it, so a tree search alone would pick it):
// the copy made in the working folder is brevan-inside itself, and it is what keeps running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "program_process.h"

namespace brevan::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process whose program file is `program`; 0 when there is none.
pid_t ProcessRunning(const fs::path& program) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    if (fs::read_symlink(entry.path() / "exe", linkError) == program) return std::stoi(name);
  }
  return 0;
}

class BuildTreeStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "brevan-build-start-XXXXXX").string();
    temp_ = ::mkdtemp(pattern.data());
    instanceName_ = QStringLiteral("brevan-build-start-%1").arg(::getpid());
    // The copy is started detached; as the subreaper this test becomes its parent, so it can
    // collect its exit status.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    fs::copy_file(BREVAN_DEPLOY_DEMO, beside_);
    fs::permissions(beside_, fs::perms::owner_all, fs::perm_options::add);
  }
  void TearDown() override {
    if (const pid_t left = ProcessRunning(copy_)) {
      ::kill(left, SIGKILL);
      ::waitpid(left, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    std::error_code ec;
    fs::remove(beside_, ec);
    fs::remove_all(temp_, ec);
  }

  const fs::path program_ = BREVAN_INSIDE_PATH;
  // Another tagged program in the build's bin/, named to come after brevan-inside.
  const fs::path beside_ =
      program_.parent_path() / ("zz-tagged-program-" + std::to_string(::getpid()));
  fs::path temp_;
  fs::path copy_;
  QString instanceName_;
};

TEST_F(BuildTreeStartTest, TheRunningProgramIsCopiedAndItsCopyKeepsRunning) {
  copy_ = temp_ / "ZIDI" / program_.filename();
  QProcess first;
  QProcessEnvironment env =
      ProgramEnvironment(QString::fromStdString(temp_.string()), instanceName_);
  // Should the other program be started after all, its line shows up here.
  env.insert("BREVAN_DEPLOY_DEMO_REPORT", QString::fromStdString((temp_ / "report").string()));
  first.setProcessEnvironment(env);
  // A file, not a pipe: the copy inherits the stream and writes on after the first has ended.
  const fs::path traceFile = temp_ / "trace.log";
  first.setStandardErrorFile(QString::fromStdString(traceFile.string()));
  first.start(QString::fromStdString(program_.string()), {"--sim", "empty", "--trace"});
  ASSERT_TRUE(first.waitForFinished(kWaitMs));
  const std::string trace = Bytes(traceFile);
  // It handed over to its copy and ended.
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0) << trace;
  EXPECT_NE(trace.find("copy file:1"), std::string::npos) << trace;

  ASSERT_TRUE(fs::exists(copy_)) << trace;
  EXPECT_EQ(Bytes(copy_), Bytes(program_));
  EXPECT_FALSE(fs::exists(temp_ / "ZIDI" / beside_.filename()));
  EXPECT_FALSE(fs::exists(temp_ / "report"));

  // Running on: the copy holds the instance lock.
  bool held = false;
  for (int waited = 0; waited < kWaitMs && !held; waited += 100) {
    held = InstanceLockHeld(QString::fromStdString(temp_.string()), instanceName_);
    if (!held) QThread::msleep(100);
  }
  ASSERT_TRUE(held) << "nothing kept running";
  const pid_t running = ProcessRunning(copy_);
  ASSERT_GT(running, 0) << "the lock is held by something other than the copy of brevan-inside";

  ASSERT_EQ(::kill(running, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(running, &status, 0), running);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace brevan::testing
