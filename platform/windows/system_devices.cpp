/*
 * Supplies the Windows device backend and the device-change window as the program's system backend
 * and event source.
 */
#include "platform/system_devices.h"

#include "platform/windows/device_change_window.h"
#include "platform/windows/windows_backend.h"

namespace brevan::platform {

std::unique_ptr<Backend> MakeSystemBackend() {
  return std::make_unique<windows_os::WindowsBackend>();
}

std::unique_ptr<DeviceEventSource> OpenSystemEventSource() {
  return windows_os::OpenDeviceChangeWindow();
}

}  // namespace brevan::platform
