/*
 * Keeps one instance per session with a named mutex: TryTake first opens an existing mutex, else
 * creates it, and any handle it gets stays open until the destructor closes it.
 * BringRunningForward stands apart and is static.
 */
#include "platform/windows/single_instance_mutex.h"

#include <windows.h>

namespace brevan::platform::windows_os {

SingleInstanceMutex::~SingleInstanceMutex() {
  if (handle_) ::CloseHandle(handle_);
}

bool SingleInstanceMutex::TryTake(const std::string& name) {
  // A second call on the same object reports another instance and leaves the first handle in
  // place.
  if (handle_) return false;
  if (const HANDLE running = ::OpenMutexA(SYNCHRONIZE, FALSE, name.c_str())) {
    handle_ = running;
    return false;
  }
  handle_ = ::CreateMutexA(nullptr, FALSE, name.c_str());
  if (!handle_) {
    createError_ = ::GetLastError();
    return true;
  }
  // Made between our look and our create by a start at the same moment: that one runs.
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return false;
  holds_ = true;
  return true;
}

bool SingleInstanceMutex::BringRunningForward(const std::string& title) {
  const HWND window = ::FindWindowA(kApplicationWindowClass, title.c_str());
  if (!window) return false;
  if (::IsIconic(window)) {
    ::ShowWindow(window, SW_RESTORE);
  } else {
    ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
  }
  return true;
}

}  // namespace brevan::platform::windows_os
