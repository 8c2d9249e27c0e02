// Helpers for tests that start the desktop program as a process of its own.
#pragma once

#include <unistd.h>

#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QString>

namespace brevan::testing {

// The environment of a desktop program started by a test: offscreen, with its temporary folder,
// its single-instance lock and its trace socket of its own, so it never meets a user's instance.
inline QProcessEnvironment ProgramEnvironment(const QString& tempFolder,
                                              const QString& instanceName) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TMPDIR", tempFolder);
  // Its private runtime folder is then brevan-inside-UID in its temporary folder.
  env.remove("XDG_RUNTIME_DIR");
  env.insert("BREVAN_INSTANCE_NAME", instanceName);
  env.insert("BREVAN_TRACE_SOCKET", instanceName + "-trace");
  return env;
}

// Whether some process started with ProgramEnvironment(tempFolder, instanceName) holds its
// single-instance lock (answers on its socket in its private runtime folder).
inline bool InstanceLockHeld(const QString& tempFolder, const QString& instanceName) {
  QLocalSocket probe;
  probe.connectToServer(tempFolder + "/brevan-inside-" + QString::number(::geteuid()) + "/" +
                        instanceName);
  const bool held = probe.waitForConnected(500);
  probe.abort();
  return held;
}

}  // namespace brevan::testing
