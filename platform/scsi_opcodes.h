// Operation codes of the command blocks the tool sends, and the simulated reader answers.
#pragma once

#include <cstdint>

namespace brevan::platform {

inline constexpr std::uint8_t kOpTestUnitReady = 0x00;
inline constexpr std::uint8_t kOpRequestSense = 0x03;
inline constexpr std::uint8_t kOpInquiry = 0x12;
inline constexpr std::uint8_t kOpReadCapacity10 = 0x25;
inline constexpr std::uint8_t kOpRead10 = 0x28;
inline constexpr std::uint8_t kOpWrite10 = 0x2A;
// The device-information query a reader's own controller answers when it is the maker's.
inline constexpr std::uint8_t kOpVendorQuery = 0xCA;

}  // namespace brevan::platform
