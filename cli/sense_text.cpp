/*
 * Turns decoded sense data into words: the sense key's name, or its decimal number when it has
 * none, then the text of the first table entry whose ASC matches and whose qualifier matches or is
 * a wildcard, or else the ASC and ASCQ in hex.
 */
#include "cli/sense_text.h"

#include <cstdio>

namespace brevan::cli {
namespace {

const char* KeyText(std::uint8_t key) {
  switch (key) {
    case 0x0:
      return "no sense";
    case 0x1:
      return "recovered error";
    case 0x2:
      return "not ready";
    case 0x3:
      return "medium error";
    case 0x4:
      return "hardware error";
    case 0x5:
      return "illegal request";
    case 0x6:
      return "unit attention";
    case 0x7:
      return "data protect";
    case 0xB:
      return "aborted command";
    default:
      return nullptr;
  }
}

struct CodeText {
  std::uint8_t asc;
  int ascq;  // -1: any qualifier
  const char* text;
};

// Searched in order and the first match wins, so an entry with a fixed qualifier must stand before
// any wildcard entry for the same ASC.
constexpr CodeText kCodes[] = {
    {0x00, 0x00, "no additional sense information"},
    {0x04, -1, "logical unit not ready"},
    {0x0C, -1, "write error"},
    {0x11, -1, "unrecovered read error"},
    {0x20, 0x00, "invalid command operation code"},
    {0x21, 0x00, "logical block address out of range"},
    {0x24, 0x00, "invalid field in CDB"},
    {0x25, 0x00, "logical unit not supported"},
    {0x27, -1, "write protected"},
    {0x28, 0x00, "not ready to ready change, medium may have changed"},
    {0x29, -1, "power on, reset or bus device reset occurred"},
    {0x3A, -1, "medium not present"},
};

}  // namespace

SenseFields DecodeSense(const std::uint8_t* sense) {
  // The buffer must hold at least 14 bytes: the key is the low four bits of byte 2, and the ASC
  // and ASCQ are bytes 12 and 13.
  return {static_cast<std::uint8_t>(sense[2] & 0x0F), sense[12], sense[13]};
}

std::string SenseText(const SenseFields& sense) {
  std::string text;
  if (const char* key = KeyText(sense.key)) {
    text = key;
  } else {
    text = "sense key " + std::to_string(sense.key);
  }
  // Example: key 0x2 with ASC 0x3A gives "not ready: medium not present"; key 0x3 with ASC 0x30,
  // ASCQ 0x01 matches nothing and gives "medium error: ASC 0x30, ASCQ 0x01".
  for (const CodeText& code : kCodes) {
    if (code.asc == sense.asc && (code.ascq < 0 || code.ascq == sense.ascq)) {
      return text + ": " + code.text;
    }
  }
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, ": ASC 0x%02X, ASCQ 0x%02X", sense.asc, sense.ascq);
  return text + numbers;
}

}  // namespace brevan::cli
