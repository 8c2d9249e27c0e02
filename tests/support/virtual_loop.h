// A main loop for tests: pauses advance a virtual clock at once instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/main_loop.h"

namespace brevan::testing {

class VirtualLoop : public platform::MainLoop {
 public:
  VirtualLoop() { platform::SetCurrentMainLoop(this); }
  ~VirtualLoop() override { platform::SetCurrentMainLoop(nullptr); }

  void Post(std::function<void()> task) override { task(); }
  void RunAndWait(std::function<void()> task) override { task(); }
  void ProcessEventsFor(std::uint32_t milliseconds) override { now_ += milliseconds; }

  std::uint64_t Now() const { return now_; }

 private:
  std::uint64_t now_ = 0;
};

}  // namespace brevan::testing
