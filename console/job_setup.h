// The set-up a console job gets before it runs, the same whichever front end hands it over (the
// console page through the controller, or a headless command): the pattern it writes and the
// job record pointed at the console buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console_buffer.h"
#include "console/console_job.h"

namespace brevan::console {

// The seed of a random pattern made now: the clock's seconds, so two patterns made in different
// seconds differ.
std::uint32_t PatternSeedNow();

// Replaces the buffer by `size` bytes of the pattern (see BuildPatternBuffer), the random one
// seeded from the clock. False when the memory cannot be had.
bool SetUpPatternBuffer(ConsoleBuffer& buffer, std::size_t size, int patternIndex);

// Points the job at the buffer as it is now (the data set-up may have replaced its block since
// the job was handed over).
void BindBuffer(ConsoleJob& job, ConsoleBuffer& buffer);

// Hands the job over as `commandIndex` on the buffer: marked pending, bound to the buffer. The
// fields the command itself needs (address, length, direction, ...) are the caller's.
void SetUpJob(ConsoleJob& job, int commandIndex, ConsoleBuffer& buffer);

}  // namespace brevan::console
