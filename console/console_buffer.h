// The console buffer: the data of console transfers. A heap block that the data set-up and the
// buffer set-up for reading replace, or, when there is none, the fixed 64 KiB inline area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/zeroed_block.h"

namespace brevan::console {

inline constexpr std::size_t kInlineAreaSize = 65536;
// The largest heap block set aside: a length typed far beyond what a technician moves in one job
// is refused rather than left to exhaust the machine's memory.
inline constexpr std::size_t kMaxBufferSize = std::size_t{1} << 30;

class ConsoleBuffer {
 public:
  // The heap block when there is one, otherwise the inline area.
  std::uint8_t* Data() { return HasHeapBlock() ? heap_.Data() : inline_.Data(); }
  std::size_t Size() const { return HasHeapBlock() ? heap_.Size() : inline_.Size(); }
  bool HasHeapBlock() const { return heap_.Data() != nullptr; }

  void Release() { heap_ = platform::ZeroedBlock(); }
  // Releases the heap block and, for a size above 0, puts a zero-filled one of that size in its
  // place. False when the memory cannot be had; there is then no heap block.
  bool Allocate(std::size_t size);

 private:
  // Zero-filled fresh pages from the system, starting on a page boundary: setting aside a buffer
  // for a long read does not write over all of it first, and a read lands in it straight.
  platform::ZeroedBlock inline_ = platform::ZeroedBlock::Required(kInlineAreaSize);
  platform::ZeroedBlock heap_;
};

}  // namespace brevan::console
