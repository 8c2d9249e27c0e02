// Read and Write: the console buffer moved in chunks of at most 64 KiB, timed, repeated.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "console/card_addressing.h"
#include "console/job_runner.h"
#include "platform/main_loop.h"
#include "platform/scsi_opcodes.h"

namespace brevan::console {
namespace {

// Chunks never time out sooner than this, whatever the console's timeout field says.
constexpr std::uint32_t kTransferTimeout = 16;

std::string DumpName(std::uint64_t address, std::uint32_t length) {
  char name[64];
  std::snprintf(name, sizeof name, "R_LBA_0x%" PRIX64 "_Len_0x%X.bin", address,
                static_cast<unsigned>(length));
  return name;
}

}  // namespace

void JobRunner::RunTransfer(ConsoleJob& job, device::DriveHandle handle, bool write) {
  bool& result = write ? job.writeResult : job.readResult;
  std::uint32_t passesRun = 0;
  // Without a capacity (no Read Capacity job has passed) nothing is sent: the memo is kept and
  // the average reports no passes.
  if (job.capacity == 0) job.failed = true;
  if (job.capacity != 0) {
    if (env_.memo) env_.memo->Clear();
    job.total = 0;
    // A write sends whole sectors: the bytes added after the data are zeros.
    const std::uint64_t length =
        write ? (std::uint64_t{job.length} + kSectorBytes - 1) / kSectorBytes * kSectorBytes
              : job.length;
    const std::uint32_t unit = device_.AddressingUnit();
    const bool inPlace = write || job.keepReadData;
    bool allowed = BufferHolds(
        job, inPlace ? job.length : std::min<std::uint64_t>(job.length, kChunkBytes), "A transfer");
    if (allowed && !FitsBlockField(job.address, length, unit)) {
      Line("A transfer of " + std::to_string(length) +
           " bytes from there reaches beyond the last block a command can name; nothing was "
           "sent.");
      job.failed = true;
      job.badInput = true;
      allowed = false;
    }
    if (allowed && write) allowed = MayOverwrite(job, handle);
    if (!allowed) return;

    const std::uint64_t chunks =
        length > kChunkBytes - 1 ? length / kChunkBytes + (length % kChunkBytes ? 1 : 0) : 1;
    const std::uint8_t opcode = write ? platform::kOpWrite10 : platform::kOpRead10;
    for (std::uint32_t pass = 0; pass < job.repeatCount && GoOn(job); ++pass) {
      std::uint64_t done = 0;
      for (std::uint64_t m = 0; m < chunks; ++m) {
        if (m > 0 && !GoOn(job)) break;
        const std::uint64_t offset = m * kChunkBytes;
        const auto chunk = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(chunks == 1 ? length : kChunkBytes, length - offset));
        if (write) {
          std::fill(transfer_.begin(), transfer_.end(), 0);
          const std::uint64_t data = offset < job.length ? job.length - offset : 0;
          const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, data));
          if (n) std::memcpy(transfer_.data(), job.buffer + offset, n);
        }
        // A read lands straight where the chunk belongs in the console buffer (a page-aligned
        // block, so the kernel needs no copy of its own either). The device call leaves zeros
        // in whatever part of the chunk the device did not deliver, so a failed or short chunk
        // never leaves earlier or partial data behind for a later write-back.
        std::uint8_t* const area =
            write ? transfer_.data() : job.buffer + (job.keepReadData ? offset : 0);
        const std::uint64_t start = Now();
        if (!device_.ReadWriteSectors(handle, opcode, ChunkAddress(job.address, m, unit), area,
                                      chunk, kTransferTimeout)) {
          result = false;
          job.failed = true;
          break;
        }
        job.elapsed = static_cast<std::uint32_t>(Now() - start);
        result = true;
        done += chunk;
        // The line is made only for a display that shows it: this runs for every 64 KiB.
        if (env_.progress && env_.progress->Showing()) {
          Progress(100.0 * static_cast<double>(pass * chunks + m + 1) /
                       static_cast<double>(std::uint64_t{job.repeatCount} * chunks),
                   {(write ? "Write pass " : "Read pass ") + std::to_string(pass + 1) + "/" +
                    std::to_string(job.repeatCount)});
        }
        // Lets the page handle a click on "Stop" (or the program's end) before the next chunk;
        // the chunk's own time is taken before this.
        platform::PauseWithEvents(0);
      }
      if (!write && result && job.saveToBin && job.keepReadData && done == length) {
        WriteDump(job, job.buffer, job.length, DumpName(job.address, job.length));
        WriteDump(job, job.buffer, job.length, "R_Data.bin");
      }
      job.total += job.elapsed;
      job.passMilliseconds.push_back(job.elapsed);
      Line("[" + std::to_string(pass) + "] Access millisecond:" + std::to_string(job.elapsed));
      ++passesRun;
    }
    // A job cut short by Stop did not do what was asked.
    if (job.stopped) result = false;
  }
  // No passes (no capacity, a repeat count of 0): an average of 0, not a division by zero.
  job.average = passesRun ? static_cast<float>(job.total) / static_cast<float>(passesRun) : 0.0f;
  char line[96];
  std::snprintf(line, sizeof line, "Avg Access time: %u  <millisecond : %f >", passesRun,
                static_cast<double>(job.average));
  Line(line);
}

}  // namespace brevan::console
