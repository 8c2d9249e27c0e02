// Command bytes as a user types them, and data shown back in hex. The whole input is tried as
// one typed byte and, as data, goes through HexString and HexDump and is read back from both.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/hex.h"
#include "tests/fuzz/fuzz_check.h"

using brevan::cli::HexDump;
using brevan::cli::HexString;
using brevan::cli::ParseHexByte;

namespace {

bool AllHexDigits(const std::string& text) {
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void CheckTypedByte(const std::string& text) {
  const auto value = ParseHexByte(text);
  const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = prefixed ? text.substr(2) : text;
  const bool wellFormed = !digits.empty() && digits.size() <= 2 && AllHexDigits(digits);
  // Accepted exactly when one or two hex digits follow the optional prefix, with their value.
  FUZZ_CHECK(value.has_value() == wellFormed);
  if (value) {
    FUZZ_CHECK(*value == std::strtoul(digits.c_str(), nullptr, 16));
    FUZZ_CHECK(ParseHexByte(HexString(&*value, 1)) == value);
  }
}

void CheckHexString(const std::uint8_t* data, std::size_t size) {
  const std::string hex = HexString(data, size);
  FUZZ_CHECK(hex.size() == 2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::string pair = hex.substr(2 * i, 2);
    FUZZ_CHECK(pair.find_first_not_of("0123456789abcdef") == std::string::npos);
    FUZZ_CHECK(ParseHexByte(pair) == data[i]);
  }
}

// Every row: an 8-digit offset, 16 cells of " xx" (blank past the end), two spaces and the row's
// bytes between bars, printable or '.'.
void CheckHexDump(const std::uint8_t* data, std::size_t size) {
  const std::string dump = HexDump(data, size);
  std::size_t at = 0;
  for (std::size_t row = 0; row < size; row += 16) {
    const std::size_t end = dump.find('\n', at);
    FUZZ_CHECK(end != std::string::npos);
    const std::string line = dump.substr(at, end - at);
    at = end + 1;
    const std::size_t count = size - row < 16 ? size - row : 16;
    FUZZ_CHECK(line.size() == 9 + 48 + 3 + count + 1);
    FUZZ_CHECK(std::strtoull(line.substr(0, 8).c_str(), nullptr, 16) == row);
    for (std::size_t i = 0; i < 16; ++i) {
      const std::string cell = line.substr(9 + 3 * i, 3);
      if (i < count) {
        FUZZ_CHECK(cell[0] == ' ');
        FUZZ_CHECK(ParseHexByte(cell.substr(1)) == data[row + i]);
      } else {
        FUZZ_CHECK(cell == "   ");
      }
    }
    FUZZ_CHECK(line.compare(57, 3, "  |") == 0 && line.back() == '|');
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t byte = data[row + i];
      const char shown = line[60 + i];
      FUZZ_CHECK(shown == (byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'));
    }
  }
  FUZZ_CHECK(at == dump.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckTypedByte(std::string(reinterpret_cast<const char*>(data), size));
  CheckHexString(data, size);
  CheckHexDump(data, size);
  return 0;
}
