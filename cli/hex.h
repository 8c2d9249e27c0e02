// Hex text in and out: command bytes typed by a user, data shown back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace brevan::cli {

// One byte written as one or two hex digits, with an optional 0x prefix ("ca", "0x2A", "0").
std::optional<std::uint8_t> ParseHexByte(const std::string& text);

// A whole number written in decimal or, with a 0x prefix, in hex ("4096", "0x1000"); nothing for
// anything else or a value above `max`.
std::optional<std::uint64_t> ParseNumber(const std::string& text, std::uint64_t max);

// Lower-case hex digits, two per byte, nothing between.
std::string HexString(const std::uint8_t* data, std::size_t length);

// Classic dump: offset, 16 bytes in hex, and their printable characters.
std::string HexDump(const std::uint8_t* data, std::size_t length);

}  // namespace brevan::cli
