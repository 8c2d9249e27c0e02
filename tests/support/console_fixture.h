// A console job bench: a simulated reader opened the way the console's worker opens it, a job
// record, the job runner on a millisecond timer that moves 7 ms per reading, and the current
// directory moved into the test's private folder, where the dump files land.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/job_runner.h"
#include "console/worker_drive.h"
#include "platform/memo.h"
#include "tests/support/sim_fixture.h"

namespace brevan::testing {

// Calls a test's function with every progress report.
struct ProgressProbe : console::ProgressListener {
  std::function<void(double, const std::vector<std::string>&)> onProgress;
  void OnProgress(double percent, const std::vector<std::string>& lines) override {
    if (onProgress) onProgress(percent, lines);
  }
};

class ConsoleJobFixture : public SimFixture {
 protected:
  ConsoleJobFixture() : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
    device.SetMemoAndFlags(&memo, 1);
  }
  ~ConsoleJobFixture() override {
    drive.Close();
    std::filesystem::current_path(previous);
  }

  // Plugs in a reader of the profile and opens it as the worker does; the open's lines and
  // commands are forgotten.
  template <typename Profile>
  void Open(const Profile& profile) {
    name = Add(profile);
    drive.Open({true, name, 1});
    ASSERT_TRUE(drive.IsOpen());
    sim.ClearCommands();
    memo.Clear();
  }
  // A console buffer of `size` zero bytes for the job.
  void UseBuffer(std::size_t size) {
    data.assign(size, 0);
    job.buffer = data.data();
    job.bufferSize = size;
  }
  // Runs one job of the index and its result step, as the worker does; `probed` runs it with
  // the progress probe as the front end's progress display.
  void Run(int index, bool probed = false) {
    console::JobRunner& r = probed ? probedRunner : runner;
    job.commandIndex = index;
    job.pending = true;
    r.RunJob(job, drive.Handle());
    step = r.RunResultStep(job);
  }
  // A Read Capacity job whose commands and lines are then forgotten.
  void KnowCapacity() {
    Run(console::kReadCapacity);
    ASSERT_NE(job.capacity, 0u);
    sim.ClearCommands();
    memo.Clear();
  }
  // Sectors as the card holds them, read past the host.
  std::vector<std::uint8_t> CardSectors(std::uint32_t lba, std::uint32_t count) {
    std::vector<std::uint8_t> out(std::size_t{count} * 512);
    sim.WithReader(name,
                   [&](platform::sim::SimReader& r) { r.Card()->Read(lba, count, out.data()); });
    return out;
  }
  // Writes sectors onto the card past the host.
  void PutSectors(std::uint32_t lba, const std::vector<std::uint8_t>& bytes) {
    sim.WithReader(name, [&](platform::sim::SimReader& r) {
      r.Card()->Write(lba, static_cast<std::uint32_t>(bytes.size() / 512), bytes.data());
    });
  }

  std::filesystem::path previous;
  std::string name;  // the reader opened last
  platform::LineMemo memo;
  device::MpProcessCtrlSys device;
  console::WorkerDrive drive{device};
  std::atomic<bool> run{true};
  std::uint64_t ticks = 0;
  ProgressProbe probe;
  console::JobRunner runner{device, {&memo, nullptr, &run, [this] { return ticks += 7; }, {}}};
  console::JobRunner probedRunner{device, {&memo, &probe, &run, [this] { return ticks += 7; }, {}}};
  console::ConsoleJob job;
  console::ResultStep step;
  std::vector<std::uint8_t> data;
};

// A card of the plain profile with the given last block number.
inline platform::sim::SimProfile CardOf(std::uint32_t lastLba) {
  platform::sim::SimProfile p = *platform::sim::FindSimProfile("plain");
  p.card->lastLba = lastLba;
  return p;
}

}  // namespace brevan::testing
