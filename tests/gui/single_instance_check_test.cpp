// The single-instance check of start-up in this process: only a running instance on the name
// sends a start away; any other failure of the lock lets the program run and says why on the
// trace.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QSignalSpy>
#include <QTest>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "gui/single_instance.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/trace_lines.h"

namespace brevan::testing {
namespace {

using gui::LockOutcome;

class SingleInstanceCheckTest : public GuiFixture {
 protected:
  void SetUp() override {
    ::setenv("BREVAN_INSTANCE_NAME", name_.toUtf8().constData(), 1);
    CreateWindows();
  }
  void TearDown() override { ::unsetenv("BREVAN_INSTANCE_NAME"); }

  // What another process would see when it tries the same name.
  LockOutcome SecondTry() { return gui::SingleInstance(name_).TryLock(); }
  bool SawRunningLine() const { return trace.Has(gui::kRunningTraceLine); }
  bool SawRunsWithoutLock() const {
    for (const std::string& line : trace.lines) {
      if (line.rfind("single-instance lock not taken (", 0) == 0 &&
          line.find("): running without it") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  static std::string Env(const char* name) {
    const char* value = ::getenv(name);
    return value ? value : "";
  }
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }

  QString name_ = QStringLiteral("brevan-check-%1").arg(::getpid());
  TraceLines trace;
};

TEST_F(SingleInstanceCheckTest, AFreeNameIsTakenAndTheProgramRuns) {
  form->CheckSingleInstance();
  EXPECT_FALSE(form->EndRequested());
  EXPECT_EQ(SecondTry(), LockOutcome::kHeldByInstance);
  EXPECT_FALSE(SawRunningLine());
  EXPECT_FALSE(SawRunsWithoutLock());
}

TEST_F(SingleInstanceCheckTest, ARunningInstanceOnTheNameIsAskedForwardAndThisStartEnds) {
  gui::SingleInstance running(name_);
  ASSERT_EQ(running.TryLock(), LockOutcome::kHolding);
  QSignalSpy activations(&running, &gui::SingleInstance::activationRequested);
  form->CheckSingleInstance();
  EXPECT_TRUE(form->EndRequested());
  EXPECT_TRUE(SawRunningLine());
  EXPECT_TRUE(QTest::qWaitFor([&] { return activations.count() == 1; }, 10000));
}

// A socket file bound at `path` and closed again: what an instance that died leaves behind.
bool LeaveStaleSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

TEST_F(SingleInstanceCheckTest, TheSocketFileOfAnInstanceThatDiedIsReplaced) {
  const std::string path = gui::SingleInstance(name_).LockName().toStdString();
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(LeaveStaleSocket(path));
  form->CheckSingleInstance();
  EXPECT_FALSE(form->EndRequested());
  EXPECT_FALSE(SawRunsWithoutLock());
  EXPECT_FALSE(SawRunningLine());
  EXPECT_EQ(SecondTry(), LockOutcome::kHeldByInstance);
}

// Any user can bind an abstract name; one who listens there, even answering, stops nothing now.
TEST_F(SingleInstanceCheckTest, AListenerOnTheAbstractNameOfOldDoesNotStopTheStart) {
  QLocalServer impostor;
  impostor.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  ASSERT_TRUE(impostor.listen(name_ + "." + QString::number(::getuid())));
  QSignalSpy callers(&impostor, &QLocalServer::newConnection);
  form->CheckSingleInstance();
  EXPECT_FALSE(form->EndRequested());
  EXPECT_FALSE(SawRunningLine());
  EXPECT_FALSE(SawRunsWithoutLock());
  EXPECT_EQ(SecondTry(), LockOutcome::kHeldByInstance);
  QTest::qWait(0);
  EXPECT_EQ(callers.count(), 0);
}

// No descriptor left for a socket while it lives.
struct NoDescriptorsLeft {
  NoDescriptorsLeft() {
    ::getrlimit(RLIMIT_NOFILE, &saved);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ::setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoDescriptorsLeft() { ::setrlimit(RLIMIT_NOFILE, &saved); }
  rlimit saved{};
};

TEST_F(SingleInstanceCheckTest, AnyOtherFailureOfTheLockLetsTheProgramRunAndSaysSo) {
  // Each runs the check in its situation.
  using Check = std::function<void()>;
  const std::pair<const char*, std::function<void(const Check&)>> situations[] = {
      {"a name that is not a file name",
       [this](const Check& check) {
         ::setenv("BREVAN_INSTANCE_NAME", "../elsewhere", 1);
         check();
         ::setenv("BREVAN_INSTANCE_NAME", name_.toUtf8().constData(), 1);
       }},
      {"no private runtime folder",
       [this](const Check& check) {
         const std::string runtime = Env("XDG_RUNTIME_DIR");
         const std::string tmp = Env("TMPDIR");
         ::unsetenv("XDG_RUNTIME_DIR");
         ::setenv("TMPDIR", dir.c_str(), 1);
         // Where the private folder would be made, a plain file.
         std::ofstream(dir / ("brevan-inside-" + std::to_string(::geteuid()))) << "x";
         check();
         Restore("XDG_RUNTIME_DIR", runtime);
         Restore("TMPDIR", tmp);
       }},
      {"no socket can be made",
       [](const Check& check) {
         NoDescriptorsLeft limit;
         check();
       }},
      {"a name the system cannot bind",
       [this](const Check& check) {
         ::setenv("BREVAN_INSTANCE_NAME", std::string(200, 'x').c_str(), 1);
         check();
         ::setenv("BREVAN_INSTANCE_NAME", name_.toUtf8().constData(), 1);
       }},
  };
  for (const auto& [situation, within] : situations) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open descriptors; with none left they report errors of their own.
    if (std::string(situation) == "no socket can be made") continue;
#endif
    SCOPED_TRACE(situation);
    trace.lines.clear();
    within([this] { form->CheckSingleInstance(); });
    EXPECT_FALSE(form->EndRequested());
    EXPECT_TRUE(SawRunsWithoutLock());
    EXPECT_FALSE(SawRunningLine());
  }
}

}  // namespace
}  // namespace brevan::testing
