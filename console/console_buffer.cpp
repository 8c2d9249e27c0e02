#include "console/console_buffer.h"

#include <exception>

namespace brevan::console {

bool ConsoleBuffer::Allocate(std::size_t size) {
  Release();
  if (size == 0) return true;
  if (size > kMaxBufferSize) return false;
  try {
    heap_.assign(size, 0);
  } catch (const std::exception&) {
    heap_ = {};
    return false;
  }
  hasHeap_ = true;
  return true;
}

}  // namespace brevan::console
