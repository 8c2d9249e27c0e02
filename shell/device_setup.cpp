#include "shell/device_setup.h"

#include "platform/sim/sim_fault_option.h"
#include "platform/sim/sim_profile.h"
#include "platform/system_devices.h"

namespace brevan::shell {

std::unique_ptr<DeviceSetup> DeviceSetup::Create(const DeviceOptions& options, std::string* error) {
  auto setup = std::unique_ptr<DeviceSetup>(new DeviceSetup());
  if (options.simProfile.empty() && options.simScript.empty()) {
    if (!options.simFault.empty()) {
      if (error)
        *error = "--sim-fault works on the simulated reader only (give --sim or --sim-script)";
      return nullptr;
    }
    setup->backend_ = platform::MakeSystemBackend();
    return setup;
  }
  std::optional<platform::sim::SimFaultOption> fault;
  if (!options.simFault.empty()) {
    std::string why;
    fault = platform::sim::ParseSimFaultOption(options.simFault, &why);
    if (!fault) {
      if (error) *error = "--sim-fault: " + why;
      return nullptr;
    }
  }
  // The demo and scripts start from a reader without a card.
  std::string profileName = options.simProfile.empty() ? "empty" : options.simProfile;
  if (profileName == "demo") {
    if (!options.simScript.empty()) {
      if (error) *error = "--sim demo has its own scenario; give --sim-script with a profile";
      return nullptr;
    }
    setup->scenario_ = platform::sim::DemoScenario();
    profileName = "empty";
  } else if (!options.simScript.empty()) {
    std::string why;
    auto scenario = platform::sim::ParseSimScenario(options.simScript, &why);
    if (!scenario) {
      if (error) *error = "--sim-script: " + why;
      return nullptr;
    }
    setup->scenario_ = *scenario;
  }
  const platform::sim::SimProfile* profile = platform::sim::FindSimProfile(profileName);
  if (!profile) {
    if (error)
      *error =
          "unknown simulator profile '" + profileName + "' (brevan-inside-cli sims lists them)";
    return nullptr;
  }
  auto sim = std::make_unique<platform::sim::SimBackend>();
  setup->simDrive_ = sim->AddReader(*profile);
  if (fault) platform::sim::ApplySimFaultOption(*sim, setup->simDrive_, *fault);
  setup->sim_ = sim.get();
  setup->backend_ = std::move(sim);
  return setup;
}

std::string DeviceSetup::StartEvents(const EventHooks& hooks) {
  if (sim_) {
    for (const platform::sim::SimStep& step : scenario_.steps) {
      hooks.addTimer(step.atMs, [this, step, onEvent = hooks.onEvent] {
        onEvent(platform::sim::ApplySimStep(*sim_, simDrive_, step));
      });
    }
    return "device events: simulator scenario of " + std::to_string(scenario_.steps.size()) +
           " steps";
  }
  source_ = platform::OpenSystemEventSource();
  if (!source_) return "device events: none (no udev monitor); cards are found by scanning";
  hooks.watchEvents(*source_, [this, onEvent = hooks.onEvent] {
    for (const platform::DeviceEvent& event : source_->ReadEvents()) onEvent(event);
  });
  return "device events: " + source_->Description();
}

}  // namespace brevan::shell
