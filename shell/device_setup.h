// The devices a front end works on, chosen once at start-up from its options: the real drives
// of this machine, or a simulated reader (with a scenario of cards coming and going), together
// with the device events each of them sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/device_event.h"
#include "platform/device_event_source.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_scenario.h"

namespace brevan::shell {

// The front ends' help lines for --sim and --sim-fault.
inline constexpr char kSimProfileHelp[] =
    "use simulated readers: one profile name per reader, separated by commas (sim0, sim1, ...), "
    "or \"demo\"";
inline constexpr char kSimFaultHelp[] =
    "a fault in a simulated reader, [simN:]KIND@N: fail, timeout or vanish at its N-th command, "
    "or open to refuse the N-th opening of the drive (sim0 unless named)";

// The most simulated readers one run may have: a full test bench of hubs.
inline constexpr std::size_t kMaxSimReaders = 64;

// The check both front ends put on the values of --sim, --sim-script and --sim-fault: given
// empty, the option names no reader, no scenario and no fault, and must not quietly mean the
// real drives. The error text, or empty when the value is fine.
inline std::string RefuseEmptySimValue(const std::string& value) {
  return value.empty() ? "an empty value names nothing; leave the option out for the real drives"
                       : std::string();
}

struct DeviceOptions {
  // Profile names separated by commas, one reader each, or "demo"; empty: real drives.
  std::string simProfile;
  std::string simScript;  // a scenario script for the simulated reader
  std::string simFault;   // KIND@N for the simulated reader (see sim_fault_option.h)
};

// How a front end's main loop delivers events: it watches device-event sources and runs timers.
struct EventHooks {
  std::function<void(platform::DeviceEventSource& source, std::function<void()> onReady)>
      watchEvents;
  std::function<void(std::uint32_t delayMs, std::function<void()> fn)> addTimer;
  std::function<void(const platform::DeviceEvent&)> onEvent;
};

class DeviceSetup {
 public:
  // Null, with the reason in `error`, for an unknown profile, a script or a fault that does not
  // parse, or a fault without the simulated reader.
  static std::unique_ptr<DeviceSetup> Create(const DeviceOptions& options, std::string* error);

  platform::Backend& Backend() { return *backend_; }
  bool Simulated() const { return sim_ != nullptr; }
  platform::sim::SimBackend* Sim() { return sim_; }

  // Starts the events: the real drives' monitor, or the scenario's steps on their timers.
  // Returns a line for the trace that says where events come from.
  std::string StartEvents(const EventHooks& hooks);

 private:
  std::unique_ptr<platform::Backend> backend_;
  platform::sim::SimBackend* sim_ = nullptr;  // backend_ when simulated
  std::string simDrive_;  // the first reader: steps and a fault that name none act on it
  platform::sim::SimScenario scenario_;
  std::unique_ptr<platform::DeviceEventSource> source_;
};

}  // namespace brevan::shell
