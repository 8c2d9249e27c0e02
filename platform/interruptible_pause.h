// A wait between two polls of a worker thread that a request to end cuts short. Tests put a
// pause of their own in its place to run the polls at once or in virtual time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace brevan::platform {

class InterruptiblePause {
 public:
  virtual ~InterruptiblePause() = default;
  // Waits; false when Wake was called (before or during the wait).
  virtual bool Sleep(std::uint32_t milliseconds) = 0;
  // Ends the wait in progress and every later one at once. Safe from any thread.
  virtual void Wake() = 0;
};

// Waits on the steady clock.
class SteadyPause : public InterruptiblePause {
 public:
  bool Sleep(std::uint32_t milliseconds) override {
    std::unique_lock lock(mutex_);
    return !woken_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return awake_; });
  }
  void Wake() override {
    {
      std::lock_guard lock(mutex_);
      awake_ = true;
    }
    woken_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool awake_ = false;
};

}  // namespace brevan::platform
