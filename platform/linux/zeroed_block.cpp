#include "platform/zeroed_block.h"

#include <sys/mman.h>

#include <cstring>

namespace brevan::platform {

// Anonymous pages come zero-filled, each at its first touch, and the mapping starts on a page.
std::uint8_t* MapZeroedBlock(std::size_t size) {
  if (size == 0) return nullptr;
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(block);
}

void ReleaseZeroedBlock(std::uint8_t* block, std::size_t size) {
  if (block) munmap(block, size);
}

// Private anonymous pages given back read as zeros again at their next touch: pages never
// touched cost nothing, where writing zeros over them would bring every one in.
void ZeroedBlock::Clear() const {
  if (!data_) return;
  if (madvise(data_, size_, MADV_DONTNEED) != 0) std::memset(data_, 0, size_);
}

}  // namespace brevan::platform
