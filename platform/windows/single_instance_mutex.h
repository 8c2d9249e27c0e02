// One running instance per session on Windows: a named mutex, and the running instance's
// application window brought forward when a second start finds the mutex.
#pragma once

#include <string>

namespace brevan::platform::windows_os {

// The class of the application window a running instance is found by.
inline constexpr char kApplicationWindowClass[] = "TApplication";

class SingleInstanceMutex {
 public:
  SingleInstanceMutex() = default;
  ~SingleInstanceMutex();
  SingleInstanceMutex(const SingleInstanceMutex&) = delete;
  SingleInstanceMutex& operator=(const SingleInstanceMutex&) = delete;

  // True when this process now holds the mutex named `name` ("Brevan_Inside_D020"); false when
  // another instance holds it. An open that fails for any other reason counts as no other
  // instance. Either way the handle stays open until this object goes (with the process).
  bool TryTake(const std::string& name);
  // After TryTake: whether this object made the mutex. Not so when another instance holds it, or
  // when the system would not make it (a name it refuses): CreateError then says why.
  bool Holds() const { return holds_; }
  unsigned long CreateError() const { return createError_; }

  // Brings the running instance's application window (class "TApplication", text `title`)
  // forward: restored when minimised, else raised and made the foreground window. False when no
  // such window exists.
  static bool BringRunningForward(const std::string& title);

 private:
  void* handle_ = nullptr;
  bool holds_ = false;
  unsigned long createError_ = 0;
};

}  // namespace brevan::platform::windows_os
