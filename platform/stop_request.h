// The user asking a running command to stop: Ctrl+C, and where wanted a termination request.
#pragma once

#include <memory>

namespace brevan::platform {

enum class StopRequests { kInterrupt, kInterruptAndTermination };

// While the object lives, `onStop` runs on each such request instead of the default ending. It
// runs in a signal handler on Linux and on the console's control thread on Windows, so it may
// only set an atomic flag or wake a loop. The previous handling comes back when the object goes.
class StopRequestHandler {
 public:
  StopRequestHandler(StopRequests requests, void (*onStop)());
  ~StopRequestHandler();
  StopRequestHandler(const StopRequestHandler&) = delete;
  StopRequestHandler& operator=(const StopRequestHandler&) = delete;

 private:
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

// Whether standard error is a terminal (a console window on Windows), where a progress line can
// be redrawn in place.
bool StandardErrorIsTerminal();

}  // namespace brevan::platform
