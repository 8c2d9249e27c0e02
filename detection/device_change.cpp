/*
 * Traces device events and, on a volume arrival, rearms the shared detection state so the cycle
 * waits kArrivalDelayTicks passes and then scans; a removal is only traced.
 */
#include "detection/device_change.h"

#include <string>

#include "platform/trace.h"

namespace brevan::detection {
namespace {

// The drive the event names: its name where the system has no letters, else the letter.
std::string EventDrive(const platform::DeviceEvent& event) {
  if (!event.driveName.empty()) return event.driveName;
  return std::string(1, DriveLetterFromUnitMask(event.unitMask));
}

}  // namespace

char DriveLetterFromUnitMask(std::uint32_t unitMask) {
  int i = 0;
  // Example: mask 0x4 shifts twice, so i is 2 and the letter is 'C'; a zero mask runs all 26 steps
  // and gives 'A' + 26.
  while (i < 26 && (unitMask & 1u) == 0) {
    unitMask >>= 1;
    ++i;
  }
  return static_cast<char>('A' + i);
}

void OnDeviceChange(const platform::DeviceEvent& event, DetectShared& shared) {
  if (!event.isVolume) return;
  if (event.eventCode == platform::kDeviceArrival) {
    platform::SendTrace("USB Device Plug In:" + EventDrive(event));
    std::lock_guard lock(shared.detectLock);
    shared.detectDelayTicks = kArrivalDelayTicks;
    shared.detectState = kDetectScan;
  } else if (event.eventCode == platform::kDeviceRemoveComplete) {
    platform::SendTrace("USB Device Plug Out:" + EventDrive(event));
  }
}

}  // namespace brevan::detection
