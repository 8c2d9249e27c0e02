// A main loop for tests: pauses advance a virtual clock at once instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/main_loop.h"

namespace brevan::testing {

class VirtualLoop : public platform::MainLoop {
 public:
  VirtualLoop() { platform::SetCurrentMainLoop(this); }
  ~VirtualLoop() override { platform::SetCurrentMainLoop(nullptr); }

  void Post(std::function<void()> task) override { task(); }
  void RunAndWait(std::function<void()> task) override { task(); }
  // Moves the clock on, running the timers that fall due on the way, in time order.
  void ProcessEventsFor(std::uint32_t milliseconds) override { Advance(milliseconds); }

  void Advance(std::uint64_t milliseconds) {
    const std::uint64_t end = now_ + milliseconds;
    while (!timers_.empty() && timers_.begin()->first <= end) {
      auto it = timers_.begin();
      now_ = it->first;
      auto fn = std::move(it->second);
      timers_.erase(it);
      fn();
    }
    now_ = end;
  }
  // Runs fn when the clock reaches atMs.
  void AddTimer(std::uint64_t atMs, std::function<void()> fn) {
    timers_.emplace(atMs, std::move(fn));
  }

  std::uint64_t Now() const { return now_; }

 private:
  std::uint64_t now_ = 0;
  std::multimap<std::uint64_t, std::function<void()>> timers_;
};

}  // namespace brevan::testing
