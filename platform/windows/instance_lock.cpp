/*
 * Takes the session's single-instance mutex by name, checking the name first, and once it is held
 * opens the application window a later start finds; the reason for an unavailable result is kept
 * in error_.
 */
#include "platform/windows/instance_lock.h"

#include "platform/windows/windows_error.h"

namespace brevan::platform::windows_os {

std::string InstanceLock::RefusedName(const std::string& name) {
  // "Global\App" has a backslash and is refused, as is an empty name.
  if (!name.empty() && name.find('\\') == std::string::npos) return {};
  return "the instance name \"" + name + "\" is not a mutex name";
}

InstanceLock::Outcome InstanceLock::Take(const std::string& name,
                                         std::function<void()> broughtForward) {
  if (mutex_.Holds()) return Outcome::kHolding;
  error_ = RefusedName(name);
  if (!error_.empty()) return Outcome::kUnavailable;
  // TryTake false means another process holds the name; true without Holds means the mutex could
  // not be made, reported with the system's code.
  if (!mutex_.TryTake(name)) return Outcome::kHeldByInstance;
  if (!mutex_.Holds()) {
    error_ = "the mutex \"" + name + "\" could not be made: " +
             WindowsErrorText(static_cast<std::uint32_t>(mutex_.CreateError()));
    return Outcome::kUnavailable;
  }
  // Without the window a second start still hands over; it only cannot bring this one forward.
  window_ = ApplicationWindow::Open(name, std::move(broughtForward));
  error_.clear();
  return Outcome::kHolding;
}

}  // namespace brevan::platform::windows_os
