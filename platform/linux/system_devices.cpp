/*
 * Supplies the Linux backend and the udev device-event source, which may be null.
 */
#include "platform/system_devices.h"

#include "platform/linux/linux_backend.h"
#include "platform/linux/udev_event_source.h"

namespace brevan::platform {

std::unique_ptr<Backend> MakeSystemBackend() {
  return std::make_unique<linux_os::LinuxBackend>();
}

std::unique_ptr<DeviceEventSource> OpenSystemEventSource() {
  return linux_os::OpenUdevEventSource();
}

}  // namespace brevan::platform
