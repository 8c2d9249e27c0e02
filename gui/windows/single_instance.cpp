/*
 * Holds one system instance lock for SingleInstance. The constructor only checks the name, TryLock
 * takes the lock and keeps it in Held for the object's life, and ActivateRunning asks the system
 * to bring the running instance forward. A name the lock refuses leaves lockName_ empty, which
 * TryLock and ActivateRunning both read as unusable.
 */
#include "gui/single_instance.h"

#include "platform/windows/instance_lock.h"

namespace brevan::gui {

namespace win = platform::windows_os;

struct SingleInstance::Held {
  win::InstanceLock lock;
};

namespace {

// The system's names are in the ANSI code page.
std::string SystemName(const QString& name) {
  return name.toLocal8Bit().toStdString();
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  const std::string refused = win::InstanceLock::RefusedName(SystemName(name));
  if (!refused.empty()) {
    lockError_ = QString::fromLocal8Bit(refused.c_str());
    return;
  }
  lockName_ = name;
}

SingleInstance::~SingleInstance() = default;

LockOutcome SingleInstance::TryLock() {
  if (held_) return LockOutcome::kHolding;
  if (lockName_.isEmpty()) return LockOutcome::kUnavailable;  // lockError_ says why
  // The lock is built in a fresh Held and kept only on kHolding; on either other outcome it is
  // destroyed on return, and a later TryLock tries again.
  auto held = std::make_unique<Held>();
  switch (held->lock.Take(SystemName(lockName_), [this] { emit activationRequested(); })) {
    case win::InstanceLock::Outcome::kHolding:
      break;
    case win::InstanceLock::Outcome::kHeldByInstance:
      return LockOutcome::kHeldByInstance;
    case win::InstanceLock::Outcome::kUnavailable:
      lockError_ = QString::fromLocal8Bit(held->lock.Error().c_str());
      return LockOutcome::kUnavailable;
  }
  lockError_.clear();
  held_ = std::move(held);
  return LockOutcome::kHolding;
}

bool SingleInstance::ActivateRunning() {
  if (lockName_.isEmpty()) return false;
  return win::SingleInstanceMutex::BringRunningForward(SystemName(lockName_));
}

}  // namespace brevan::gui
