// Large zero-filled blocks of memory straight from the system, starting on a page boundary, so
// that a pass-through transfer can move data in and out of any 64 KiB step of them without the
// kernel copying through a buffer of its own. Their pages cost nothing until first touched: a
// block set aside for the largest reply costs only the pages a reply fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace brevan::platform {

// A zero-filled block of `size` bytes (above 0) starting on a page boundary, or null when the
// memory cannot be had. Give it back with ReleaseZeroedBlock and the same size.
std::uint8_t* MapZeroedBlock(std::size_t size);
void ReleaseZeroedBlock(std::uint8_t* block, std::size_t size);

// Owns one such block. Empty (null, size 0) when default-made or when the memory could not be
// had; Required throws std::bad_alloc then, as any other allocation of a fixed size does.
class ZeroedBlock {
 public:
  ZeroedBlock() = default;
  explicit ZeroedBlock(std::size_t size) : data_(MapZeroedBlock(size)), size_(data_ ? size : 0) {}
  static ZeroedBlock Required(std::size_t size) {
    ZeroedBlock block(size);
    if (!block.data_) throw std::bad_alloc();
    return block;
  }
  ~ZeroedBlock() { ReleaseZeroedBlock(data_, size_); }
  ZeroedBlock(ZeroedBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept {
    if (this != &other) {
      ReleaseZeroedBlock(data_, size_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ZeroedBlock(const ZeroedBlock&) = delete;
  ZeroedBlock& operator=(const ZeroedBlock&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // Zeros again, as fresh from the system.
  void Clear() const;

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace brevan::platform
