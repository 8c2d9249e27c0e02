#include "cli/hex.h"

#include <gtest/gtest.h>

namespace brevan::cli {
namespace {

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
  EXPECT_EQ(HexString(data, 3), "425600");
  const std::string dump = HexDump(data, sizeof data);
  EXPECT_EQ(dump.substr(0, 24), "00000000  42 56 00 ff 04");
  EXPECT_NE(dump.find("|BV..............|\n"), std::string::npos);
  EXPECT_NE(dump.find("00000010  10 7a"), std::string::npos);
  EXPECT_TRUE(HexDump(data, 0).empty());
}

}  // namespace
}  // namespace brevan::cli
