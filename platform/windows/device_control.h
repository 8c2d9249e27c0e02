// The one door to the storage drivers: an I/O control request on an open device. The backend
// goes through it, so tests can stand in for a driver, look at the exact bytes it would receive
// and answer as a driver does.
#pragma once

#include <cstdint>

namespace brevan::platform::windows_os {

class DeviceControl {
 public:
  virtual ~DeviceControl() = default;
  // Issues control `code` on `device` with `block` (`size` bytes; may be null and 0) as both its
  // input and its output, as DeviceIoControl does without overlapped I/O. True on success, with
  // the bytes the driver wrote back in `returned`; false with the system's error in `error`.
  virtual bool Call(void* device, std::uint32_t code, void* block, std::uint32_t size,
                    std::uint32_t& returned, std::uint32_t& error) = 0;
};

// DeviceIoControl itself.
DeviceControl& SystemDeviceControl();

}  // namespace brevan::platform::windows_os
