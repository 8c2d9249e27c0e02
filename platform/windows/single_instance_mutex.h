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

  // Brings the running instance's application window (class "TApplication", text `title`)
  // forward: restored when minimised, else raised and made the foreground window. False when no
  // such window exists.
  static bool BringRunningForward(const std::string& title);

 private:
  void* handle_ = nullptr;
};

}  // namespace brevan::platform::windows_os
