// The "main loop" of a drive's own cycle: the steps run in place on the drive's thread, and the
// pauses inside them are plain waits on that thread (which a stop cuts short), never the real
// main loop's event processing, which belongs to the main thread alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/main_loop.h"

namespace brevan::detection {

class DriveThreadLoop : public platform::MainLoop {
 public:
  // Both run the task at once on the calling thread, with this loop's pause for that thread.
  void Post(std::function<void()> task) override;
  void RunAndWait(std::function<void()> task) override;
  // Waits on the calling thread; returns early once Stop was called.
  void ProcessEventsFor(std::uint32_t milliseconds) override;

  // Cuts every pause short, now and later. Safe from any thread.
  void Stop();
  bool Stopped() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
};

}  // namespace brevan::detection
