// Re-enumerates the USB mass-storage devices (card readers) by taking their authorisation away
// and giving it back through sysfs, which makes the kernel drop and probe them again. Other USB
// devices are not touched.
#pragma once

#include <string>
#include <vector>

namespace brevan::tools {

inline constexpr const char* kUsbDevicesFolder = "/sys/bus/usb/devices";

enum class ReenumerateResult {
  kDone = 0,          // every mass-storage device was re-enumerated (or there was none)
  kFailed = 1,        // a device could not be re-enumerated
  kNoPermission = 2,  // not allowed to write the authorisation; nothing was changed
};

struct ReenumerateReport {
  ReenumerateResult result = ReenumerateResult::kDone;
  std::vector<std::string> devices;  // the devices re-enumerated, by sysfs name ("1-1.2")
  std::string message;               // one line for the user
};

// `usbDevices` is the sysfs folder listing USB devices and interfaces.
ReenumerateReport ReenumerateMassStorage(const std::string& usbDevices = kUsbDevicesFolder);

}  // namespace brevan::tools
