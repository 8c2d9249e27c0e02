// What the console's job handler costs per 64 KiB chunk on the simulated reader: the time is the
// handler's own work (chunking, copying between the transfer area and the console buffer, the
// device object's request, timing, the memo) plus the simulator's answer, which the
// "simulator_only" case measures alone for comparison.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "console/card_addressing.h"
#include "console/job_runner.h"
#include "console/worker_drive.h"
#include "platform/memo.h"
#include "platform/scsi_opcodes.h"
#include "platform/sim/sim_backend.h"
#include "tests/support/virtual_loop.h"

namespace {

using namespace brevan;

constexpr std::uint32_t kChunks = 64;  // 4 MiB per job

// A reader with a card, opened as the console's worker opens it, with a known capacity.
struct Bench {
  Bench() {
    platform::SetCurrentBackend(&sim);
    drive = sim.AddReader(*platform::sim::FindSimProfile("brevan"));
    device.SetMemoAndFlags(&memo, 1);
    worker.Open({true, drive, 1});
    job.commandIndex = console::kReadCapacity;
    job.pending = true;
    runner.RunJob(job, worker.Handle());
    buffer.assign(std::size_t{kChunks} * console::kChunkBytes, 0x5A);
    job.buffer = buffer.data();
    job.bufferSize = buffer.size();
    job.length = static_cast<std::uint32_t>(buffer.size());
    job.saveToBin = false;
  }
  ~Bench() {
    worker.Close();
    platform::SetCurrentBackend(nullptr);
  }

  testing::VirtualLoop loop;
  platform::sim::SimBackend sim;
  std::string drive;
  platform::LineMemo memo;
  device::MpProcessCtrlSys device;
  console::WorkerDrive worker{device};
  std::atomic<bool> run{true};
  console::JobRunner runner{device, {&memo, nullptr, &run, {}, {}}};
  console::ConsoleJob job;
  std::vector<std::uint8_t> buffer;
};

void Transfer(benchmark::State& state, int index) {
  Bench b;
  for (auto _ : state) {
    b.job.commandIndex = index;
    b.runner.RunJob(b.job, b.worker.Handle());
    b.memo.Clear();
  }
  if (!b.job.readResult && !b.job.writeResult) state.SkipWithError("the transfer failed");
  state.SetItemsProcessed(state.iterations() * kChunks);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(b.buffer.size()));
  state.counters["per_chunk"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kChunks),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SimulatorOnly(benchmark::State& state) {
  Bench b;
  std::vector<std::uint8_t> area(console::kChunkBytes);
  for (auto _ : state) {
    for (std::uint32_t m = 0; m < kChunks; ++m) {
      b.device.ReadWriteSectors(b.worker.Handle(), platform::kOpRead10,
                                console::ChunkAddress(0, m, 1), area.data(), console::kChunkBytes,
                                16);
    }
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
  state.counters["per_chunk"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kChunks),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(Transfer, read_job, console::kRead)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Transfer, write_job, console::kWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(SimulatorOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
