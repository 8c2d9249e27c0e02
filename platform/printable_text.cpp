/*
 * Escapes every byte outside 0x20..0x7E as a backslash, x and two uppercase hex digits, so a tab
 * becomes \x09 and byte 0xFF becomes \xFF.
 */
#include "platform/printable_text.h"

namespace brevan::platform {

std::string PrintableAscii(std::string_view raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size());
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace brevan::platform
