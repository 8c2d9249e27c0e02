// What every `watch` shares: the headless main loop with the device events, a stop on SIGINT or
// SIGTERM, an end after --for seconds, and the time stamp of each line.
#pragma once

#include <functional>
#include <string>

#include "cli/cli_context.h"
#include "platform/device_event.h"
#include "platform/headless_loop.h"

namespace brevan::cli {

// Installs the loop as the main loop, starts the device events (each goes to `onEvent` on the
// loop's thread) and calls `body`, which runs the loop and winds down whatever it started
// before returning. `forSeconds` above 0 quits the loop after that long.
void RunWatchLoop(CliContext& ctx, double forSeconds,
                  const std::function<void(const platform::DeviceEvent&)>& onEvent,
                  const std::function<void(platform::HeadlessLoop&)>& body);

// Local time with milliseconds: 2026-03-01T12:00:00.250.
std::string Timestamp();

}  // namespace brevan::cli
