#include "shell/device_setup.h"

#include "platform/printable_text.h"
#include "platform/sim/sim_fault_option.h"
#include "platform/sim/sim_profile.h"
#include "platform/system_devices.h"

namespace brevan::shell {
namespace {

// "brevan,qj,plain": one reader per name, sim0 first. An empty name between commas stays in
// the list, so that it is reported rather than skipped.
std::vector<std::string> SplitProfileList(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    names.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

}  // namespace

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
  const std::string profileText = options.simProfile.empty() ? "empty" : options.simProfile;
  std::vector<std::string> profileNames = SplitProfileList(profileText);
  if (profileText == "demo") {
    if (!options.simScript.empty()) {
      if (error) *error = "--sim demo has its own scenario; give --sim-script with a profile";
      return nullptr;
    }
    setup->scenario_ = platform::sim::DemoScenario();
    profileNames = {"empty"};
  } else if (!options.simScript.empty()) {
    std::string why;
    auto scenario = platform::sim::ParseSimScenario(options.simScript, &why);
    if (!scenario) {
      if (error) *error = "--sim-script: " + why;
      return nullptr;
    }
    setup->scenario_ = *scenario;
  }
  std::vector<const platform::sim::SimProfile*> profiles;
  for (const std::string& name : profileNames) {
    const platform::sim::SimProfile* profile = platform::sim::FindSimProfile(name);
    if (!profile) {
      if (error) {
        *error = "unknown simulator profile '" + platform::PrintableAscii(name) + "'" +
                 (name == "demo" ? " among several readers (the demo has one reader of its own)"
                                 : " (brevan-inside-cli sims lists them)");
      }
      return nullptr;
    }
    profiles.push_back(profile);
  }
  if (profiles.size() > kMaxSimReaders) {
    if (error) *error = "--sim: at most " + std::to_string(kMaxSimReaders) + " readers";
    return nullptr;
  }
  auto sim = std::make_unique<platform::sim::SimBackend>();
  for (const platform::sim::SimProfile* profile : profiles) {
    const std::string drive = sim->AddReader(*profile);
    if (setup->simDrive_.empty()) setup->simDrive_ = drive;
  }
  for (const platform::sim::SimStep& step : setup->scenario_.steps) {
    if (!step.drive.empty() && !sim->HasDrive(step.drive)) {
      if (error) *error = "--sim-script: there is no reader " + step.drive + " (see --sim)";
      return nullptr;
    }
  }
  if (fault) {
    const std::string drive = fault->drive.empty() ? setup->simDrive_ : fault->drive;
    if (!platform::sim::ApplySimFaultOption(*sim, drive, *fault)) {
      if (error) *error = "--sim-fault: there is no reader " + drive + " (see --sim)";
      return nullptr;
    }
  }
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
