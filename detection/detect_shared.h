// The detection cycle's shared state: written under `detectLock` by the control service thread
// and by the device-change handler; the thread reads it without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace brevan::detection {

inline constexpr std::uint8_t kDetectScan = 0;
inline constexpr std::uint8_t kDetectIdentify = 1;
inline constexpr std::uint8_t kDetectWatch = 2;

struct DetectShared {
  std::mutex detectLock;
  std::atomic<std::uint8_t> detectState{kDetectScan};
  std::atomic<std::int32_t> detectDelayTicks{0};

  void SetState(std::uint8_t state) {
    std::lock_guard lock(detectLock);
    detectState = state;
  }
};

}  // namespace brevan::detection
