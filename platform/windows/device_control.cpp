/*
 * Passes device control calls straight to DeviceIoControl, using the one block as both input and
 * output buffer, and hands out one shared instance.
 */
#include "platform/windows/device_control.h"

#include <windows.h>

namespace brevan::platform::windows_os {
namespace {

class SystemControl : public DeviceControl {
 public:
  bool Call(void* device, std::uint32_t code, void* block, std::uint32_t size,
            std::uint32_t& returned, std::uint32_t& error) override {
    DWORD bytes = 0;
    const BOOL ok = ::DeviceIoControl(device, code, block, size, block, size, &bytes, nullptr);
    returned = bytes;
    // `returned` gets the byte count either way; `error` is GetLastError only on failure and 0 on
    // success.
    error = ok ? 0 : ::GetLastError();
    return ok != FALSE;
  }
};

}  // namespace

DeviceControl& SystemDeviceControl() {
  static SystemControl control;
  return control;
}

}  // namespace brevan::platform::windows_os
