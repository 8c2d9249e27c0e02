// Scripts of cards coming and going in the simulated reader, as typed after --sim-script. A
// script is either a scenario that can be played through, or one line that says what is wrong.
#include <cstdint>
#include <string>

#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_profile.h"
#include "platform/sim/sim_scenario.h"
#include "tests/fuzz/fuzz_check.h"

using namespace brevan::platform;

namespace {

bool OneCleanLine(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto scenario = sim::ParseSimScenario(script, &error);
  if (!scenario) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(OneCleanLine(error));
    return 0;
  }
  FUZZ_CHECK(!scenario->steps.empty());
  std::uint32_t previous = 0;
  for (const sim::SimStep& step : scenario->steps) {
    FUZZ_CHECK(step.atMs >= previous && step.atMs <= 86400u * 1000u);
    previous = step.atMs;
    if (step.action == sim::SimAction::kInsert) {
      const sim::SimProfile* profile = sim::FindSimProfile(step.profile);
      FUZZ_CHECK(profile && profile->card);
    } else {
      FUZZ_CHECK(step.profile.empty());
    }
  }
  // Played through on a reader, every step gives the event the system would send.
  sim::SimBackend backend([] { return std::uint64_t{0}; });
  const std::string drive = backend.AddReader(*sim::FindSimProfile("empty"));
  for (const sim::SimStep& step : scenario->steps) {
    const DeviceEvent event = sim::ApplySimStep(backend, drive, step);
    FUZZ_CHECK(event.isVolume && event.driveName == drive);
    const bool arrives =
        step.action == sim::SimAction::kInsert || step.action == sim::SimAction::kPlug;
    FUZZ_CHECK(event.eventCode == (arrives ? kDeviceArrival : kDeviceRemoveComplete));
  }
  return 0;
}
