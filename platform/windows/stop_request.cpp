/*
 * Routes console Ctrl+C and Ctrl+Break, and the console's close event when asked, to one stored
 * callback. The constructor sets the shared atomics before it registers the console handler, and
 * the destructor unregisters it before it clears the callback.
 */
#include "platform/stop_request.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

namespace brevan::platform {
namespace {

std::atomic<void (*)()> stopHandler{nullptr};
std::atomic<bool> alsoTermination{false};

// Runs on a thread the console starts for the event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  const bool termination = event == CTRL_CLOSE_EVENT;
  auto* handler = stopHandler.load();
  // Returning FALSE passes the event on to the next handler, and in the end to the system's
  // default.
  if (!handler || !(interrupt || (termination && alsoTermination))) return FALSE;
  handler();
  return TRUE;
}

}  // namespace

struct StopRequestHandler::Previous {};

StopRequestHandler::StopRequestHandler(StopRequests requests, void (*onStop)()) {
  alsoTermination = requests == StopRequests::kInterruptAndTermination;
  stopHandler = onStop;
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopRequestHandler::~StopRequestHandler() {
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  stopHandler = nullptr;
}

bool StandardErrorIsTerminal() {
  return ::_isatty(::_fileno(stderr)) != 0;
}

}  // namespace brevan::platform
