#include "platform/zeroed_block.h"

#include <windows.h>

#include <cstring>

namespace brevan::platform {

// Committed memory comes zero-filled and starts on an allocation boundary (64 KiB).
std::uint8_t* MapZeroedBlock(std::size_t size) {
  if (size == 0) return nullptr;
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

void ReleaseZeroedBlock(std::uint8_t* block, std::size_t) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void ZeroedBlock::Clear() const {
  if (data_) std::memset(data_, 0, size_);
}

}  // namespace brevan::platform
