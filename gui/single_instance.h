// One running instance per user: a lock only this user can take, a Unix socket named after the
// instance in the user's private runtime folder, which also carries the request of a second
// start to bring the running instance forward. The socket file of an instance that died is
// replaced by the next start.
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
  kUnavailable,     // any other failure (no private folder, a bad name, no socket, ...)
};

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `name` is the instance name ("Brevan_Inside_D020"), the socket's file name in the user's
  // private runtime folder, so that two users on one machine each run their own instance and
  // neither can reach the other's. A name with '/' is refused by TryLock.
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
  bool Listen();
  // Whether an instance accepts on the socket; `stale` tells a socket file nobody listens on.
  bool InstanceListening(bool& stale) const;

  QString socketName_;
  QString lockError_;
  bool lastListenInUse_ = false;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace brevan::gui
