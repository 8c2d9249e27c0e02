#include "console/console_buffer.h"

#include "platform/zeroed_block.h"

namespace brevan::console {

void ConsoleBuffer::Unmap::operator()(std::uint8_t* p) const {
  platform::ReleaseZeroedBlock(p, size);
}

bool ConsoleBuffer::Allocate(std::size_t size) {
  Release();
  if (size == 0) return true;
  if (size > kMaxBufferSize) return false;
  std::uint8_t* block = platform::MapZeroedBlock(size);
  if (!block) return false;
  heap_ = std::unique_ptr<std::uint8_t, Unmap>(block, Unmap{size});
  heapSize_ = size;
  hasHeap_ = true;
  return true;
}

}  // namespace brevan::console
