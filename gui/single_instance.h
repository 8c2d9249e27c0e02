// One running instance per user session, with the request of a second start to bring the
// running instance forward. On Linux: a Unix socket named after the instance in the user's
// private runtime folder, which only this user can reach; the socket file of an instance that
// died is replaced by the next start. On Windows: the named mutex, and the application window a
// second start finds the instance by.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace brevan::gui {

// What an attempt to take the lock found.
enum class LockOutcome {
  kHolding,         // this process holds the lock now
  kHeldByInstance,  // the name is held by a running instance
  kUnavailable,     // any other failure (no private folder, a bad name, no socket, ...)
};

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `name` is the instance name ("Brevan_Inside_D020"). On Linux it is the socket's file name in
  // the user's private runtime folder, so that two users on one machine each run their own
  // instance and neither can reach the other's; on Windows the mutex's name and the application
  // window's text. A name that is not a plain name there (with '/' on Linux, '\' on Windows) is
  // refused by TryLock.
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  ~SingleInstance() override;

  LockOutcome TryLock();
  bool Holding() const { return held_ != nullptr; }
  // Why the last TryLock did not get the lock; empty after a success.
  QString LockError() const { return lockError_; }
  // Asks the running instance to come forward; false when none answered.
  bool ActivateRunning();

  // Where the lock lives: the socket's path on Linux, the mutex's name on Windows; empty when
  // the name was refused.
  QString LockName() const { return lockName_; }

 signals:
  // A second start asked this instance to come forward.
  void activationRequested();

 private:
  // What keeps the lock while this process holds it; each system's source defines it.
  struct Held;

  QString lockName_;
  QString lockError_;
  std::unique_ptr<Held> held_;
};

}  // namespace brevan::gui
