// "W_R_C Test": the whole-card fill. The source pattern is written over the card chunk by chunk;
// "Stop" ends it between chunks.
#include <cinttypes>
#include <cstdio>

#include "console/card_addressing.h"
#include "console/job_runner.h"
#include "platform/main_loop.h"
#include "platform/scsi_opcodes.h"

namespace brevan::console {
namespace {

constexpr std::uint32_t kFillTimeout = 16;

}  // namespace

void JobRunner::RunFill(ConsoleJob& job, device::DriveHandle handle) {
  if (job.capacity == 0) return;
  if (!MayOverwrite(job, handle)) return;
  const auto area = platform::ZeroedBlock::Required(platform::kMaxTransferBytes);
  FillSourcePattern(area.Data());
  // Chunks of 128 sectors up to the last block number; the last chunk holds the rest.
  const std::uint32_t c = job.capacity;
  const std::uint64_t chunks = c / kChunkSectors + (c % kChunkSectors ? 1 : 0);
  const std::uint32_t lastSectors = c % kChunkSectors ? c % kChunkSectors : kChunkSectors;
  const std::uint32_t unit = device_.AddressingUnit();
  for (std::uint64_t k = 0; k < chunks; ++k) {
    const std::uint64_t address = ChunkAddress(0, k, unit);
    const std::uint32_t length = k + 1 == chunks ? lastSectors * kSectorBytes : kChunkBytes;
    const double percent = static_cast<double>(k) / static_cast<double>(chunks) * 100.0;
    char done[32];
    std::snprintf(done, sizeof done, "Write..%0.2f%%   ", percent);
    char where[40];
    std::snprintf(where, sizeof where, "LBA : (0x%" PRIX64 ")", address);
    if (env_.fillLinesOnMemo && env_.memo) {
      env_.memo->Clear();
      Line(done);
      Line(where);
    }
    Progress(percent, {done, where});
    if (!device_.ReadWriteSectors(handle, platform::kOpWrite10, address, area.Data(), length,
                                  kFillTimeout)) {
      job.writeResult = false;
      job.failed = true;
      return;
    }
    if (!GoOn(job)) return;
    // Lets the page handle a click on "Stop" (or the program's end) before the next chunk.
    platform::PauseWithEvents(0);
    if (!GoOn(job)) return;
  }
}

}  // namespace brevan::console
