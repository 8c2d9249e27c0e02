// Where device events come from: a descriptor the main loop polls (Linux) or the thread's window
// messages (Windows), and a read of what arrived.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/device_event.h"

namespace brevan::platform {

class DeviceEventSource {
 public:
  virtual ~DeviceEventSource() = default;
  // Becomes readable when events are waiting; -1 where events come as window messages of the
  // thread that made the source, which its main loop dispatches before reading.
  virtual int Fd() const = 0;
  // Takes every waiting event without blocking.
  virtual std::vector<DeviceEvent> ReadEvents() = 0;
  // Which source is in use ("udev", "kernel"), for the trace.
  virtual std::string Description() const = 0;
};

}  // namespace brevan::platform
