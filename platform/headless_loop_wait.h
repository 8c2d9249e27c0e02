// The system's part of the headless loop: a wait that another thread (or, on Linux, a signal
// handler) can cut short, and that also ends when a watched device-event source has news.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/device_event_source.h"

namespace brevan::platform {

struct EventWatch {
  DeviceEventSource* source;
  std::function<void()> onReady;
};

class HeadlessLoopWait {
 public:
  virtual ~HeadlessLoopWait() = default;
  // Cuts the current or the next Wait short. Async-signal-safe and callable from any thread.
  virtual void Wake() = 0;
  // Waits up to `timeoutMs` for a wake-up or a device event, then runs the handlers of the
  // watched sources that may have events.
  virtual void Wait(std::uint32_t timeoutMs, const std::vector<EventWatch>& watched) = 0;
};

// The wait of the system this is built for.
std::unique_ptr<HeadlessLoopWait> MakeHeadlessLoopWait();

}  // namespace brevan::platform
