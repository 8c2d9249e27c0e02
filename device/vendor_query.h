// The device-information query a reader's own controller answers, and how to read its reply.
#pragma once

#include <array>
#include <cstdint>

#include "platform/scsi_opcodes.h"

namespace brevan::device {

inline constexpr std::uint32_t kVendorQueryLength = 32;
inline constexpr std::uint32_t kVendorQueryTimeout = 1;  // seconds

// The vendor opcode with the signature "BV" in the last two bytes.
inline std::array<std::uint8_t, 16> VendorQueryCdb() {
  std::array<std::uint8_t, 16> cdb{};
  cdb[0] = platform::kOpVendorQuery;
  cdb[14] = 0x42;
  cdb[15] = 0x56;
  return cdb;
}

// True when bytes 16 to 20 of the reply read "23102": the reader's controller is the maker's.
inline bool IsMakersReaderReply(const std::uint8_t* reply) {
  constexpr char kMark[] = {'2', '3', '1', '0', '2'};
  for (int i = 0; i < 5; ++i) {
    if (reply[16 + i] != static_cast<std::uint8_t>(kMark[i])) return false;
  }
  return true;
}

}  // namespace brevan::device
