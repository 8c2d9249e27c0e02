// How the vendor query helper hands the reply to the program that asked for it: one line on its
// standard output, each reply byte as two lower-case hex digits, then a newline. Both sides use
// this one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brevan::device {

inline std::string QueryReplyLine(const std::uint8_t* reply, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line;
  line.reserve(length * 2 + 1);
  for (std::size_t i = 0; i < length; ++i) {
    line += kDigits[reply[i] >> 4];
    line += kDigits[reply[i] & 0x0F];
  }
  line += '\n';
  return line;
}

// Reads a reply line back into `reply`: exactly `length` bytes' worth of lower-case hex digits
// and the newline, nothing before or after. Another program's output is taken only in that
// exact shape; `reply` is untouched when it is not.
inline bool ParseQueryReplyLine(std::string_view line, std::uint8_t* reply, std::size_t length) {
  if (line.size() != length * 2 + 1 || line.back() != '\n') return false;
  const auto value = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (std::size_t i = 0; i < length * 2; ++i) {
    if (value(line[i]) < 0) return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    reply[i] = static_cast<std::uint8_t>(value(line[2 * i]) << 4 | value(line[2 * i + 1]));
  }
  return true;
}

}  // namespace brevan::device
