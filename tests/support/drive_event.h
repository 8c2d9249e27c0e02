// The device event the system sends about a drive named by its whole name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/device_event.h"

namespace brevan::testing {

inline platform::DeviceEvent DriveEvent(const std::string& drive, std::uint32_t eventCode) {
  platform::DeviceEvent event;
  event.isVolume = true;
  event.driveName = drive;
  event.eventCode = eventCode;
  return event;
}

}  // namespace brevan::testing
