// A kernel object handle closed on every path.
#pragma once

#include <windows.h>

namespace brevan::platform::windows_os {

// Both null and INVALID_HANDLE_VALUE count as empty, so either failure value of an opening call
// can be stored.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  // The moved-from object is left null, so only the new owner closes the handle.
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

  bool ok() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void Reset(HANDLE handle = nullptr) {
    // Only a real handle is closed.
    if (ok()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

}  // namespace brevan::platform::windows_os
