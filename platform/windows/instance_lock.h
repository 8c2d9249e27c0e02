// The single-instance lock of a Windows session: the named mutex, and while this process holds
// it, the application window a second start finds this instance by.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/windows/application_window.h"
#include "platform/windows/single_instance_mutex.h"

namespace brevan::platform::windows_os {

class InstanceLock {
 public:
  enum class Outcome {
    kHolding,         // this process holds the name now
    kHeldByInstance,  // another instance holds it: this start hands over
    kUnavailable,     // the name cannot be a mutex's, or the system would not make it (Error)
  };

  // Why `name` cannot name the lock; empty when it can. It must be a plain name in the session's
  // namespace: not empty, and without the backslash that would reach into another namespace
  // ("Global\..."), shared with other sessions.
  static std::string RefusedName(const std::string& name);

  // Takes `name` (ANSI). While held, a second start that brings this instance forward makes
  // `broughtForward` run on this thread, from its message loop. Once held, later calls give
  // kHolding again.
  Outcome Take(const std::string& name, std::function<void()> broughtForward);
  bool Holding() const { return mutex_.Holds(); }
  // Why the last Take gave kUnavailable.
  const std::string& Error() const { return error_; }

 private:
  SingleInstanceMutex mutex_;  // also keeps a running instance's mutex open while this one ends
  std::unique_ptr<ApplicationWindow> window_;
  std::string error_;
};

}  // namespace brevan::platform::windows_os
