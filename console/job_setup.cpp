/*
 * Prepares a console job before it runs: fills the console buffer with a clock-seeded pattern, and
 * marks the job pending under a command index, bound to the buffer's current block.
 */
#include "console/job_setup.h"

#include <ctime>

#include "console/data_setup.h"

namespace brevan::console {

std::uint32_t PatternSeedNow() {
  return static_cast<std::uint32_t>(std::time(nullptr));
}

bool SetUpPatternBuffer(ConsoleBuffer& buffer, std::size_t size, int patternIndex) {
  return BuildPatternBuffer(buffer, size, patternIndex, PatternSeedNow());
}

void BindBuffer(ConsoleJob& job, ConsoleBuffer& buffer) {
  job.buffer = buffer.Data();
  job.bufferSize = buffer.Size();
}

void SetUpJob(ConsoleJob& job, int commandIndex, ConsoleBuffer& buffer) {
  job.commandIndex = commandIndex;
  job.pending = true;
  BindBuffer(job, buffer);
}

}  // namespace brevan::console
