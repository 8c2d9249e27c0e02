#include "console/console_buffer.h"

#include <cstdlib>

namespace brevan::console {

bool ConsoleBuffer::Allocate(std::size_t size) {
  Release();
  if (size == 0) return true;
  if (size > kMaxBufferSize) return false;
  heap_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
  if (!heap_) return false;
  heapSize_ = size;
  hasHeap_ = true;
  return true;
}

}  // namespace brevan::console
