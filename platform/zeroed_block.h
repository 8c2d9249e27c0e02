// Large zero-filled blocks of memory straight from the system, starting on a page boundary, so
// that a pass-through transfer can move data in and out of any 64 KiB step of them without the
// kernel copying through a buffer of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brevan::platform {

// A zero-filled block of `size` bytes (above 0) starting on a page boundary, or null when the
// memory cannot be had. Give it back with ReleaseZeroedBlock and the same size.
std::uint8_t* MapZeroedBlock(std::size_t size);
void ReleaseZeroedBlock(std::uint8_t* block, std::size_t size);

}  // namespace brevan::platform
