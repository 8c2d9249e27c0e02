/*
 * Routes SIGINT, and SIGTERM when asked, to one stop function while a StopRequestHandler lives,
 * then restores the earlier actions. The function sits in an atomic, so the signal handler reads
 * it without a lock. A second handler replaces the first's function.
 */
#include "platform/stop_request.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace brevan::platform {
namespace {

std::atomic<void (*)()> stopHandler{nullptr};

void OnSignal(int) {
  // Null once the handler is destroyed; a late signal then does nothing.
  if (auto* handler = stopHandler.load()) handler();
}

}  // namespace

struct StopRequestHandler::Previous {
  struct sigaction interrupt {};
  struct sigaction termination {};
  bool terminationTaken = false;
};

StopRequestHandler::StopRequestHandler(StopRequests requests, void (*onStop)())
    : previous_(std::make_unique<Previous>()) {
  stopHandler = onStop;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous_->interrupt);
  if (requests == StopRequests::kInterruptAndTermination) {
    ::sigaction(SIGTERM, &action, &previous_->termination);
    previous_->terminationTaken = true;
  }
}

StopRequestHandler::~StopRequestHandler() {
  ::sigaction(SIGINT, &previous_->interrupt, nullptr);
  if (previous_->terminationTaken) ::sigaction(SIGTERM, &previous_->termination, nullptr);
  stopHandler = nullptr;
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace brevan::platform
