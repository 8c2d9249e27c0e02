// The console buffer: the data of console transfers. A heap block that the data set-up and the
// buffer set-up for reading replace, or, when there is none, the fixed 64 KiB inline area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace brevan::console {

inline constexpr std::size_t kInlineAreaSize = 65536;
// The largest heap block set aside: a length typed far beyond what a technician moves in one job
// is refused rather than left to exhaust the machine's memory.
inline constexpr std::size_t kMaxBufferSize = std::size_t{1} << 30;

class ConsoleBuffer {
 public:
  ConsoleBuffer() : inline_(kInlineAreaSize, 0) {}

  // The heap block when there is one, otherwise the inline area.
  std::uint8_t* Data() { return hasHeap_ ? heap_.get() : inline_.data(); }
  std::size_t Size() const { return hasHeap_ ? heapSize_ : inline_.size(); }
  bool HasHeapBlock() const { return hasHeap_; }

  void Release() {
    heap_.reset();
    heapSize_ = 0;
    hasHeap_ = false;
  }
  // Releases the heap block and, for a size above 0, puts a zero-filled one of that size in its
  // place. False when the memory cannot be had; there is then no heap block.
  bool Allocate(std::size_t size);

 private:
  struct Unmap {
    std::size_t size;  // what the block was mapped with
    void operator()(std::uint8_t* p) const;
  };
  std::vector<std::uint8_t> inline_;
  // Zero-filled fresh pages from the system, starting on a page boundary: setting aside a buffer
  // for a long read does not write over all of it first, and a read lands in it straight.
  std::unique_ptr<std::uint8_t, Unmap> heap_;
  std::size_t heapSize_ = 0;
  bool hasHeap_ = false;
};

}  // namespace brevan::console
