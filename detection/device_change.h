// What a device arrival or removal does to the detection cycle.
#pragma once

#include <cstdint>

#include "detection/detect_shared.h"
#include "platform/device_event.h"

namespace brevan::detection {

// Passes the cycle waits after a volume arrives before it scans.
inline constexpr std::int32_t kArrivalDelayTicks = 3;

// The letter of the lowest set bit among the low 26 ('A' for bit 0); '[' when none is set.
char DriveLetterFromUnitMask(std::uint32_t unitMask);

// A volume arrival sends the cycle back to scanning after the delay; a removal is only traced
// (the watch step notices it). Anything else is ignored.
void OnDeviceChange(const platform::DeviceEvent& event, DetectShared& shared);

}  // namespace brevan::detection
