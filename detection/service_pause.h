// The control service thread's one-second pause, which a terminate request cuts short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace brevan::detection {

class ServicePause {
 public:
  virtual ~ServicePause() = default;
  // Waits; false when Wake was called (before or during the wait).
  virtual bool Sleep(std::uint32_t milliseconds) = 0;
  virtual void Wake() = 0;
};

// Waits on the steady clock.
class RealServicePause : public ServicePause {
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

}  // namespace brevan::detection
