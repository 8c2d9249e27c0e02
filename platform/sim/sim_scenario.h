// Cards inserted into and removed from a simulated reader over time, from a small script:
// "2 insert brevan; 12 remove; 14 insert qj" (times in seconds from the start).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_event.h"
#include "platform/sim/sim_backend.h"

namespace brevan::platform::sim {

enum class SimAction {
  kInsert,  // a card of the profile goes into the reader
  kRemove,  // the card comes out
  kUnplug,  // the reader itself goes away
  kPlug,    // the reader, unplugged or vanished, comes back with the card it held
};

struct SimStep {
  std::uint32_t atMs = 0;
  SimAction action = SimAction::kInsert;
  std::string profile;  // for kInsert
};

struct SimScenario {
  std::vector<SimStep> steps;  // in time order
};

// Parses a script; on a mistake returns nothing and says what is wrong in `error`.
std::optional<SimScenario> ParseSimScenario(const std::string& script, std::string* error);

// The demo: a Brevan card, a QJ card and a plain card, each inserted and removed in turn.
const SimScenario& DemoScenario();

// Carries out a step on the reader and returns the device event the system would send.
DeviceEvent ApplySimStep(SimBackend& sim, const std::string& drive, const SimStep& step);

}  // namespace brevan::platform::sim
