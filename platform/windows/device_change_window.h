// Volume arrivals and removals as the system broadcasts them (WM_DEVICECHANGE) to the top-level
// windows of the thread that made this source.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/device_event.h"
#include "platform/device_event_source.h"

namespace brevan::platform::windows_os {

// The event a device-change message stands for: its event code, and for a volume the unit mask
// of its broadcast header (`header` points at the header, `headerSize` bytes of it are readable).
// Nothing for a message without a header.
std::optional<DeviceEvent> DeviceEventFromMessage(std::uintptr_t eventCode, const void* header,
                                                  std::size_t headerSize);

// Null when the window cannot be made.
std::unique_ptr<DeviceEventSource> OpenDeviceChangeWindow();

}  // namespace brevan::platform::windows_os
