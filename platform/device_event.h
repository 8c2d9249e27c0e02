// A storage device arriving or leaving, as the operating system reports it.
#pragma once

#include <cstdint>
#include <string>

namespace brevan::platform {

// Event codes of the device-change notification.
inline constexpr std::uint32_t kDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDeviceRemoveComplete = 0x8004;

struct DeviceEvent {
  std::uint32_t eventCode = 0;  // kDeviceArrival, kDeviceRemoveComplete or anything else
  bool isVolume = false;        // a storage volume (a removable disk or one of its partitions)
  std::uint32_t unitMask = 0;   // drive-letter bits where the system has letters (bit 0 = A)
  std::string driveName;        // the whole disk's name where it has none ("sdb", "sim0")
};

}  // namespace brevan::platform
