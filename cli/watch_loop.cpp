/*
 * Sets up what every watch shares: a headless loop installed as the main loop, device events
 * delivered through it, a quit on interrupt or termination, an optional quit after a time, and
 * line time stamps. The body runs and winds down the loop, and only after it returns are the
 * global pointers cleared.
 */
#include "cli/watch_loop.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/local_time.h"
#include "platform/main_loop.h"
#include "platform/stop_request.h"
#include "platform/trace.h"

namespace brevan::cli {
namespace {

// The stop handler finds the loop through this pointer; it is null whenever no watch loop is
// running, and the handler then does nothing.
std::atomic<platform::HeadlessLoop*> signalLoop{nullptr};
void OnStopRequest() {
  if (platform::HeadlessLoop* loop = signalLoop.load()) loop->Quit();
}

}  // namespace

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the second, taken from the same instant as the seconds, so 250 ms past
  // gives ".250".
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  const std::tm local = platform::LocalTime(seconds);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // Writes the milliseconds right after strftime's 19 characters; 40 bytes leave room for ".mmm"
  // and the terminator.
  std::snprintf(text + n, sizeof text - n, ".%03d", ms);
  return text;
}

void RunWatchLoop(CliContext& ctx, double forSeconds,
                  const std::function<void(const platform::DeviceEvent&)>& onEvent,
                  const std::function<void(platform::HeadlessLoop&)>& body) {
  platform::HeadlessLoop loop;
  platform::SetCurrentMainLoop(&loop);
  signalLoop = &loop;
  const platform::StopRequestHandler stop(platform::StopRequests::kInterruptAndTermination,
                                          OnStopRequest);

  const std::string source = ctx.devices->StartEvents(
      {[&loop](platform::DeviceEventSource& source, std::function<void()> fn) {
         loop.WatchEvents(source, std::move(fn));
       },
       [&loop](std::uint32_t ms, std::function<void()> fn) { loop.AddTimer(ms, std::move(fn)); },
       onEvent});
  platform::SendTrace(source);
  if (forSeconds > 0) {
    // Example: 2.5 seconds becomes a 2500 ms timer that quits the loop.
    loop.AddTimer(static_cast<std::uint32_t>(forSeconds * 1000), [&loop] { loop.Quit(); });
  }
  body(loop);
  // Cleared once the body returns, before the loop is destroyed, so a stop request arriving later
  // does not reach a loop that is gone.
  signalLoop = nullptr;
  platform::SetCurrentMainLoop(nullptr);
}

}  // namespace brevan::cli
