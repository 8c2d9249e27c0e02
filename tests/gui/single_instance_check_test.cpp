// The single-instance check of start-up in this process: only a running instance on the name
// sends a start away; any other failure of the lock lets the program run and says why on the
// trace.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <cstddef>
#include <cstring>
#include <functional>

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

// A name bound by a socket nobody listens on (left behind, or taken by something that is not
// an instance of ours).
struct StaleName {
  explicit StaleName(const QString& socketName) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = socketName.toUtf8();
    std::memcpy(address.sun_path + 1, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                               static_cast<std::size_t>(bytes.size()));
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  }
  ~StaleName() { ::close(fd); }
  int fd;
  bool bound = false;
};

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
  const QString socketName = gui::SingleInstance(name_).SocketName();
  // Each runs the check in its situation.
  using Check = std::function<void()>;
  const std::pair<const char*, std::function<void(const Check&)>> situations[] = {
      {"a stale name",
       [&](const Check& check) {
         StaleName stale(socketName);
         ASSERT_TRUE(stale.bound);
         check();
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
