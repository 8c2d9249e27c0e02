// A fault for a simulated reader as the front ends take it on their command line, KIND@N:
// fail, timeout or vanish strike the N-th command the reader receives (counting from 1 over
// the whole run, whichever step sends it); open refuses the N-th opening of the drive, once.
// A reader may be named in front, sim2:KIND@N; without a name the fault is the first reader's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/sim_backend.h"

namespace brevan::platform::sim {

enum class SimFaultOptionKind {
  kFail,     // the command ends with CHECK CONDITION, medium error
  kTimeout,  // the transport gives up waiting: a timeout error
  kVanish,   // the device goes away: this and every later command fail as not connected
  kOpen,     // the open fails (busy)
};

inline constexpr std::uint32_t kMaxSimFaultCount = 1000000000;

struct SimFaultOption {
  SimFaultOptionKind kind = SimFaultOptionKind::kFail;
  std::uint32_t at = 0;  // N, from 1 to kMaxSimFaultCount
  std::string drive;     // the reader named in front; empty: the first
};

// Parses [simN:]KIND@N; on a mistake returns nothing and gives one line saying what is wrong.
std::optional<SimFaultOption> ParseSimFaultOption(const std::string& text, std::string* error);

// Arms the fault on the drive's reader; false for an unknown drive.
bool ApplySimFaultOption(SimBackend& sim, const std::string& drive, const SimFaultOption& fault);

}  // namespace brevan::platform::sim
