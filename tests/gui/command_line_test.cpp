// The desktop program's command line as a user gives it: a mistake in the simulator options ends
// the program at once with one line and status 2, before any window or lock.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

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

}  // namespace
}  // namespace brevan::testing
