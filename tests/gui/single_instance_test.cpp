// Single instance with real processes of the desktop program (offscreen, simulated reader):
// a second start hands over to the running one and ends; once the running one dies, the kernel
// has released its lock and the next start runs.
#include <gtest/gtest.h>
#include <stdlib.h>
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

constexpr int kStartWaitMs = 30000;

class SingleInstanceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brevan-single-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    // A program in a folder named ZIDI runs where it is, without making a temporary copy.
    std::filesystem::create_directories(dir_ / "ZIDI");
    program_ = dir_ / "ZIDI" / "brevan-inside";
    std::filesystem::copy_file(BREVAN_INSIDE_PATH, program_);
    instanceName_ = QStringLiteral("brevan-test-%1").arg(::getpid());
  }
  void TearDown() override {
    for (auto& p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(kStartWaitMs);
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  QProcess& Start() { return Start(program_); }
  QProcess& Start(const std::filesystem::path& program) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(
        ProgramEnvironment(QString::fromStdString(dir_.string()), instanceName_));
    process->setWorkingDirectory(QString::fromStdString(dir_.string()));
    process->start(QString::fromStdString(program.string()), {"--sim", "empty", "--trace"});
    EXPECT_TRUE(process->waitForStarted(kStartWaitMs));
    processes_.push_back(std::move(process));
    return *processes_.back();
  }

  bool WaitForLock(const QProcess& owner) const {
    for (int waited = 0; waited < kStartWaitMs; waited += 100) {
      if (owner.state() != QProcess::Running) return false;
      if (InstanceLockHeld(QString::fromStdString(dir_.string()), instanceName_)) return true;
      QThread::msleep(100);
    }
    return false;
  }

  std::filesystem::path dir_;
  std::filesystem::path program_;
  QString instanceName_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(SingleInstanceProcessTest, SecondStartHandsOverAndTheLockDiesWithItsHolder) {
  QProcess& first = Start();
  ASSERT_TRUE(WaitForLock(first)) << first.readAllStandardError().toStdString();

  QProcess& second = Start();
  ASSERT_TRUE(second.waitForFinished(kStartWaitMs));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  const QString secondTrace = QString::fromUtf8(second.readAllStandardError());
  EXPECT_TRUE(secondTrace.contains("Brevan Zezida Tool is Running.")) << secondTrace.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);

  // Killed outright, the first cannot remove its socket file: the next start finds nobody
  // listening there and replaces it.
  first.kill();
  ASSERT_TRUE(first.waitForFinished(kStartWaitMs));
  QProcess& third = Start();
  ASSERT_TRUE(WaitForLock(third)) << third.readAllStandardError().toStdString();
  EXPECT_FALSE(QString::fromUtf8(third.readAllStandardError()).contains("Tool is Running"));

  // A termination request closes the program the orderly way.
  third.terminate();
  ASSERT_TRUE(third.waitForFinished(kStartWaitMs));
  EXPECT_EQ(third.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(third.exitCode(), 0);
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A start from outside the working folder would rebuild that folder; while an instance runs from
// it, the folder and everything in it are that instance's and stay as they are.
TEST_F(SingleInstanceProcessTest, ASecondStartFromElsewhereLeavesTheRunningInstancesFilesAlone) {
  namespace fs = std::filesystem;
  QProcess& first = Start();
  ASSERT_TRUE(WaitForLock(first)) << first.readAllStandardError().toStdString();
  const fs::path sys = dir_ / "ZIDI" / "sys";
  fs::create_directories(sys);
  const std::pair<fs::path, std::string> kept[] = {
      {sys / "pass.wav", "the running instance's sound"},
      {sys / "restartHub", "the running instance's helper"},
      {dir_ / "ZIDI" / "notes.txt", "a file of the running instance"},
  };
  for (const auto& [path, text] : kept) std::ofstream(path) << text;
  const std::string programBytes = Bytes(program_);

  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(BREVAN_INSIDE_PATH, elsewhere / "brevan-inside");
  QProcess& second = Start(elsewhere / "brevan-inside");
  ASSERT_TRUE(second.waitForFinished(kStartWaitMs));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  const std::string secondTrace = second.readAllStandardError().toStdString();
  EXPECT_NE(secondTrace.find("Brevan Zezida Tool is Running."), std::string::npos) << secondTrace;
  EXPECT_EQ(secondTrace.find("not same dir."), std::string::npos) << secondTrace;

  for (const auto& [path, text] : kept) EXPECT_EQ(Bytes(path), text) << path;
  EXPECT_TRUE(Bytes(program_) == programBytes) << "the running program file was replaced";
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_TRUE(InstanceLockHeld(QString::fromStdString(dir_.string()), instanceName_));
}

}  // namespace
}  // namespace brevan::testing
