/*
 * Reads typed hex bytes and decimal or hex numbers through one shared digit reader, and writes
 * bytes back as compact hex or as a row dump.
 */
#include "cli/hex.h"

#include <cstdio>

namespace brevan::cli {
namespace {

// Either case of a to f counts; any other character gives -1, which both parsers treat as a
// refusal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint8_t> ParseHexByte(const std::string& text) {
  std::string digits = text;
  // The prefix goes only when digits follow it, so "0x" alone is kept whole and then fails on its
  // 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
  }
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + d;
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<std::uint64_t> ParseNumber(const std::string& text, std::uint64_t max) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return std::nullopt;
  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    // HexDigit reads a to f even for decimal, so a digit at or above the base is refused: "1a" is
    // no decimal number.
    if (d < 0 || static_cast<std::uint64_t>(d) >= base) return std::nullopt;
    // Overflow is caught before multiplying: with max 255, value 25 and digit 6 give (255-6)/10 =
    // 24, and 25 > 24 refuses 256.
    if (value > (max - static_cast<std::uint64_t>(d)) / base) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(d);
  }
  return value;
}

std::string HexString(const std::uint8_t* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0x0F];
  }
  return out;
}

std::string HexDump(const std::uint8_t* data, std::size_t length) {
  std::string out;
  char cell[24];
  for (std::size_t row = 0; row < length; row += 16) {
    std::snprintf(cell, sizeof cell, "%08zx ", row);
    out += cell;
    std::string text;
    for (std::size_t i = row; i < row + 16; ++i) {
      if (i < length) {
        std::snprintf(cell, sizeof cell, " %02x", data[i]);
        out += cell;
        text += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
      } else {
        // A short last row is padded with three spaces per missing byte, so its text column lines
        // up with the full rows.
        out += "   ";
      }
    }
    out += "  |" + text + "|\n";
  }
  return out;
}

}  // namespace brevan::cli
