// Cards inserted into and removed from simulated readers over time, from a small script:
// "2 insert brevan; 12 remove; 14 insert qj" (times in seconds from the start). A step may name
// its reader ("3 insert qj into sim2", "5 remove from sim2", "7 unplug sim1", "9 plug sim1");
// one that names none acts on the first reader.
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
  std::string drive;    // the reader; empty: the first
};

struct SimScenario {
  std::vector<SimStep> steps;  // in time order
};

// Parses a script; on a mistake returns nothing and says what is wrong in `error`.
std::optional<SimScenario> ParseSimScenario(const std::string& script, std::string* error);

// The demo: a Brevan card, a QJ card and a plain card, each inserted and removed in turn.
const SimScenario& DemoScenario();

// Carries out a step on its reader (`firstDrive` when it names none) and returns the device
// event the system would send.
DeviceEvent ApplySimStep(SimBackend& sim, const std::string& firstDrive, const SimStep& step);

}  // namespace brevan::platform::sim
