/*
 * Tests the command-line front end's hex and number helpers: parsing one hex byte, parsing a
 * bounded decimal or 0x-prefixed number, rendering bytes as bare hex or as an offset, hex and text
 * dump, and escaping text so that controls and broken UTF-8 reach the terminal only as \xNN codes.
 */
#include "cli/hex.h"

#include <gtest/gtest.h>

#include "cli/terminal_text.h"

namespace brevan::cli {
namespace {

// One or two digits of either case, after an optional "0x"; three digits ("100", "0x123"), a bare
// "0x", a sign or a non-hex digit all fail.
TEST(ParseHexByte, AcceptsOneOrTwoDigitsWithOptionalPrefix) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> value;
  } cases[] = {
      {"ca", 0xCA},         {"CA", 0xCA},         {"0x2a", 0x2A},         {"0", 0},
      {"f", 0x0F},          {"", std::nullopt},   {"100", std::nullopt},  {"g1", std::nullopt},
      {"0x", std::nullopt}, {"-1", std::nullopt}, {"0x123", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseHexByte(c.text), c.value) << c.text;
}

TEST(HexDump, OffsetsBytesAndPrintableText) {
  const std::uint8_t data[18] = {'B', 'V', 0,  0xFF, 4,  5,  6,  7,  8,
                                 9,   10,  11, 12,   13, 14, 15, 16, 'z'};
  // Lowercase digit pairs with no separator.
  EXPECT_EQ(HexString(data, 3), "425600");
  // 18 bytes give two lines: 16 at offset 00000000, then 0x10 and 'z' at 00000010; 0, 0xFF and 4
  // to 15 are unprintable, so 14 dots follow "BV".
  const std::string dump = HexDump(data, sizeof data);
  EXPECT_EQ(dump.substr(0, 24), "00000000  42 56 00 ff 04");
  EXPECT_NE(dump.find("|BV..............|\n"), std::string::npos);
  EXPECT_NE(dump.find("00000010  10 7a"), std::string::npos);
  EXPECT_TRUE(HexDump(data, 0).empty());
}

// The limit is inclusive: with max 0xFFFFFFFF, 0xFFFFFFFF passes and 4294967296 fails; hex needs
// the 0x or 0X prefix, so "1f" fails.
TEST(ParseNumber, DecimalOrPrefixedHexUpToTheLimit) {
  struct Case {
    const char* text;
    std::uint64_t max;
    std::optional<std::uint64_t> value;
  } cases[] = {{"4096", 0xFFFFFFFF, 4096},
               {"0x1000", 0xFFFFFFFF, 0x1000},
               {"0X1f", 0xFFFFFFFF, 0x1F},
               {"0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF},
               {"4294967296", 0xFFFFFFFF, std::nullopt},
               {"0x100000000", 0xFFFFFFFF, std::nullopt},
               {"18446744073709551615", UINT64_MAX, UINT64_MAX},
               {"18446744073709551616", UINT64_MAX, std::nullopt},
               {"12a", 0xFFFFFFFF, std::nullopt},
               {"1f", 0xFFFFFFFF, std::nullopt},
               {"", 0xFFFFFFFF, std::nullopt},
               {"0x", 0xFFFFFFFF, std::nullopt},
               {"-1", 0xFFFFFFFF, std::nullopt},
               {" 1", 0xFFFFFFFF, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text, c.max), c.value) << c.text;
}

// Escapes use uppercase hex; whole multibyte characters pass through, but a cut-short, overlong or
// C1 sequence is escaped byte by byte, as is DEL.
TEST(PrintableUtf8, ControlsAndBrokenUtf8AreShownAsCodes) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"sdb1 is mounted on /media/u/CARD", "sdb1 is mounted on /media/u/CARD"},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},
      {"tab\there\n", "tab\\x09here\\x0A"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // é and € stay
      {"\xC3", "\\xC3"},                                         // cut short
      {"\xC2\x9B", "\\xC2\\x9B"},                                // a C1 control
      {"\xE0\x80\x80", "\\xE0\\x80\\x80"},                       // overlong
      {"\x7F", "\\x7F"},
  };
  // The message streams the escaped form, which holds no raw control bytes.
  for (const auto& c : cases) EXPECT_EQ(PrintableUtf8(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace brevan::cli
