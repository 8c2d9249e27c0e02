/*
 * Replaces the console buffer's heap block with a zero-filled one, capped in size.
 */
#include "console/console_buffer.h"

namespace brevan::console {

bool ConsoleBuffer::Allocate(std::size_t size) {
  Release();
  // A zero size counts as success: the inline area serves instead.
  if (size == 0) return true;
  if (size > kMaxBufferSize) return false;
  heap_ = platform::ZeroedBlock(size);
  return HasHeapBlock();
}

}  // namespace brevan::console
