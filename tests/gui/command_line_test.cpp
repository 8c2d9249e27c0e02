// The desktop program's command line as a user gives it: a mistake in the simulator options ends
// the program at once with one line and status 2, before any window or lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include "program_process.h"

namespace brevan::testing {
namespace {

TEST(DesktopCommandLine, ABadFaultIsAUsageErrorOfOneLine) {
  const QStringList cases[] = {
      {"--sim", "brevan", "--sim-fault", "boom@1"},
      {"--sim", "brevan", "--sim-fault", "open@0"},
      {"--sim-fault", "vanish@2"},  // a fault needs the simulated reader
  };
  for (const QStringList& args : cases) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(BREVAN_INSIDE_PATH, args);
    ASSERT_TRUE(process.waitForFinished(30000)) << args.join(' ').toStdString();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("--sim-fault")) << err.toStdString();
  }
}

// A display that is named but does not answer ends the start with status 1 and one line, where
// the windowing library would abort.
TEST(DesktopCommandLine, AnXDisplayThatDoesNotAnswerIsOneLineAndStatusOne) {
  const QString unreachable = QStringLiteral(":%1").arg(900 + ::getpid() % 90);
  const std::pair<QString, QString> platforms[] = {{QString(), unreachable},
                                                   {QStringLiteral("xcb"), unreachable}};
  for (const auto& [platform, display] : platforms) {
    SCOPED_TRACE(platform.toStdString());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(BREVAN_INSIDE_PATH, {"--sim", "empty"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("brevan-inside: cannot open the X display \"" + display + "\""))
        << err.toStdString();
  }
}

TEST(DesktopCommandLine, ASignalEndsTheProgramWhileAStartUpErrorIsShown) {
  // A temporary folder that does not exist: start-up shows its error box, which nobody can
  // close on an offscreen display. The signal still ends the program, the orderly way.
  const QString missing = QStringLiteral("/nonexistent-brevan-%1").arg(::getpid());
  QProcess process;
  process.setProcessEnvironment(
      ProgramEnvironment(missing, QStringLiteral("brevan-box-%1").arg(::getpid())));
  process.start(BREVAN_INSIDE_PATH, {"--sim", "empty"});
  ASSERT_TRUE(process.waitForStarted(30000));
  // Still there after a while: it waits in the box.
  ASSERT_FALSE(process.waitForFinished(2000)) << process.readAllStandardError().toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
  const bool ended = process.waitForFinished(20000);
  if (!ended) process.kill();
  ASSERT_TRUE(ended) << "SIGTERM did not end the program while its error box was up";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
}  // namespace brevan::testing
