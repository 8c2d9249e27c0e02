// Reads structured values off the front of a fuzz input. Past the end every value reads as zero
// and every text or byte run as empty, so any input, however short, describes a whole case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace brevan::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t b = rest_.front();
    rest_ = rest_.subspan(1);
    return b;
  }
  // Big-endian, as the command blocks and replies carry their numbers.
  std::uint16_t Be16() { return static_cast<std::uint16_t>((Byte() << 8) | Byte()); }
  std::uint32_t Be32() {
    const std::uint32_t high = Be16();
    return (high << 16) | Be16();
  }
  // Up to `count` bytes: fewer when the input ends first.
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    const std::size_t n = std::min(count, rest_.size());
    const auto taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }
  // The text up to the next zero byte (which is consumed) or the end.
  std::string Text() {
    if (rest_.empty()) return {};  // no bytes, and maybe no pointer to hand to strnlen
    const auto* begin = reinterpret_cast<const char*>(rest_.data());
    const std::size_t n = strnlen(begin, rest_.size());
    std::string text(begin, n);
    rest_ = rest_.subspan(std::min(n + 1, rest_.size()));
    return text;
  }
  std::span<const std::uint8_t> Rest() const { return rest_; }
  bool Empty() const { return rest_.empty(); }

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace brevan::fuzz
