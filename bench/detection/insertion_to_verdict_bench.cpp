// Insertion to verdict on the simulated reader. The cycle's fixed waits (the delay after an
// arrival, the one-second passes, the pauses of the inside-tag sequence) run on a virtual clock
// and are reported as counters; the measured time is everything else: the program's own work.
#include <benchmark/benchmark.h>

#include "detection/ctrl_service_thread.h"
#include "detection/device_change.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_scenario.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_loop.h"

namespace {

using namespace brevan;

void InsertionToVerdict(benchmark::State& state, const char* profile) {
  double fixedWaitMs = 0;
  double passes = 0;
  double pausesMs = 0;
  for (auto _ : state) {
    testing::VirtualLoop loop;
    platform::sim::SimBackend sim([&loop] { return loop.Now(); });
    platform::SetCurrentBackend(&sim);
    const std::string drive = sim.AddReader(*platform::sim::FindSimProfile("empty"));
    testing::RecordingHost host;
    detection::DetectShared shared;
    platform::StringList deviceList;
    detection::nyxThreadCtrlService service(true, host, shared, deviceList, loop);
    service.RunPass();  // the empty reader is being watched when the card comes
    host.states.clear();

    const std::uint64_t start = loop.Now();
    detection::OnDeviceChange(
        platform::sim::ApplySimStep(sim, drive, {0, platform::sim::SimAction::kInsert, profile, ""}),
        shared);
    int n = 0;
    std::uint64_t inPauses = 0;
    while (host.states.empty() || host.states.back() == detection::kResultRunning) {
      loop.Advance(detection::nyxThreadCtrlService::kPassMilliseconds);
      const std::uint64_t before = loop.Now();
      service.RunPass();
      inPauses += loop.Now() - before;
      ++n;
    }
    fixedWaitMs = static_cast<double>(loop.Now() - start);
    passes = n;
    pausesMs = static_cast<double>(inPauses);
    platform::SetCurrentBackend(nullptr);
  }
  state.counters["fixed_wait_ms"] = fixedWaitMs;
  state.counters["passes"] = passes;
  state.counters["sequence_pauses_ms"] = pausesMs;
}

BENCHMARK_CAPTURE(InsertionToVerdict, brevan, "brevan")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InsertionToVerdict, second_try, "second-try")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InsertionToVerdict, plain, "plain")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(InsertionToVerdict, qj, "qj")->Unit(benchmark::kMicrosecond);

}  // namespace
