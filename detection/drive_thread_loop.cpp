/*
 * Runs each step in place on the drive's thread and turns its pauses into condition-variable waits
 * that Stop wakes early.
 */
#include "detection/drive_thread_loop.h"

#include <chrono>

namespace brevan::detection {

void DriveThreadLoop::Post(std::function<void()> task) {
  RunAndWait(std::move(task));
}

void DriveThreadLoop::RunAndWait(std::function<void()> task) {
  const platform::ThreadPause pause([this](std::uint32_t ms) { ProcessEventsFor(ms); });
  task();
}

void DriveThreadLoop::ProcessEventsFor(std::uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  // The predicate returns at once after an earlier Stop and ignores spurious wakeups.
  stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_; });
}

void DriveThreadLoop::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
}

bool DriveThreadLoop::Stopped() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

}  // namespace brevan::detection
