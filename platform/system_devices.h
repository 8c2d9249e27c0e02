// The real drives of the system this is built for, and where its device events come from.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/device_event_source.h"

namespace brevan::platform {

std::unique_ptr<Backend> MakeSystemBackend();

// Null when no source can be set up (then the cycle still finds cards by scanning). Made on the
// thread that runs the main loop: on Windows the events arrive as that thread's window messages.
std::unique_ptr<DeviceEventSource> OpenSystemEventSource();

}  // namespace brevan::platform
