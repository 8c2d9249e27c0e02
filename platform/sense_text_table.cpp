// Sense data in words where sg3-utils' library is not at hand (the Windows build): both formats
// are decoded, and the codes a card reader gives most are named in the library's own words, so
// that both builds say the same of them.
#include <algorithm>
#include <cstdio>

#include "platform/sense_text.h"

namespace brevan::platform {
namespace {

constexpr const char* kKeys[16] = {
    "No Sense",       "Recovered Error",    "Not Ready",      "Medium Error",
    "Hardware Error", "Illegal Request",    "Unit Attention", "Data Protect",
    "Blank Check",    "Vendor specific(9)", "Copy Aborted",   "Aborted Command",
    "Equal",          "Volume Overflow",    "Miscompare",     "Completed"};

struct CodeText {
  std::uint8_t asc;
  int ascq;  // -1: any qualifier
  const char* text;
};

constexpr CodeText kCodes[] = {
    {0x00, 0x00, "No additional sense information"},
    {0x04, -1, "Logical unit not ready, cause not reportable"},
    {0x0C, -1, "Write error"},
    {0x11, -1, "Unrecovered read error"},
    {0x20, 0x00, "Invalid command operation code"},
    {0x21, 0x00, "Logical block address out of range"},
    {0x24, 0x00, "Invalid field in cdb"},
    {0x25, 0x00, "Logical unit not supported"},
    {0x27, -1, "Write protected"},
    {0x28, 0x00, "Not ready to ready change, medium may have changed"},
    {0x29, -1, "Power on, reset, or bus device reset occurred"},
    {0x3A, -1, "Medium not present"},
};

// Fixed format: key in byte 2, ASC and ASCQ in bytes 12 and 13, within the additional length
// of byte 7. Descriptor format: key, ASC and ASCQ in bytes 1 to 3.
std::uint8_t ByteAt(const std::uint8_t* sense, std::size_t length, std::size_t at) {
  return at < length ? sense[at] : 0;
}

}  // namespace

std::optional<SenseFields> DecodeSense(const std::uint8_t* sense, std::size_t length) {
  if (sense == nullptr || length == 0) return std::nullopt;
  const std::uint8_t code = sense[0] & 0x7F;
  if (code == 0x72 || code == 0x73) {
    return SenseFields{static_cast<std::uint8_t>(ByteAt(sense, length, 1) & 0x0F),
                       ByteAt(sense, length, 2), ByteAt(sense, length, 3)};
  }
  if (code != 0x70 && code != 0x71) return std::nullopt;
  if (length > 7) length = std::min<std::size_t>(length, 8u + sense[7]);
  return SenseFields{static_cast<std::uint8_t>(ByteAt(sense, length, 2) & 0x0F),
                     ByteAt(sense, length, 12), ByteAt(sense, length, 13)};
}

std::string SenseText(const SenseFields& sense) {
  std::string text = kKeys[sense.key & 0x0F];
  for (const CodeText& code : kCodes) {
    if (code.asc == sense.asc && (code.ascq < 0 || code.ascq == sense.ascq)) {
      return text + ": " + code.text;
    }
  }
  // Codes from 0x80 up are the vendor's own.
  const char* form = sense.asc >= 0x80 ? ": vendor specific ASC=%02x, ASCQ=%02x (hex)"
                     : sense.ascq >= 0x80
                         ? ": ASC=%02x, vendor specific qualification ASCQ=%02x (hex)"
                         : ": ASC=%02x, ASCQ=%02x (hex)";
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, form, sense.asc, sense.ascq);
  return text + numbers;
}

}  // namespace brevan::platform
