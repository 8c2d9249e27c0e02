// One running instance per user: a lock the kernel releases when the process dies (an abstract
// Unix socket bound under the instance name), which also carries the request of a second start
// to bring the running instance forward.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace brevan::gui {

// What an attempt to take the lock found.
enum class LockOutcome {
  kHolding,         // this process holds the lock now
  kHeldByInstance,  // the name is held by a running instance: it accepts a connection on it
  kUnavailable,     // any other failure (no socket, a name held by nobody who listens, ...)
};

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `name` is the instance name ("Brevan_Inside_D020"); the user's id is added to it, so that
  // two users on one machine each run their own instance.
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  ~SingleInstance() override;

  LockOutcome TryLock();
  bool Holding() const { return server_ != nullptr; }
  // Why the last TryLock did not get the lock; empty after a success.
  QString LockError() const { return lockError_; }
  // Asks the running instance to come forward; false when none answered.
  bool ActivateRunning();

  QString SocketName() const { return socketName_; }

 signals:
  // A second start asked this instance to come forward.
  void activationRequested();

 private:
  bool InstanceListening() const;

  QString socketName_;
  QString lockError_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace brevan::gui
