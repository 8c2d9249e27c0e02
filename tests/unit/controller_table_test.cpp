#include "device/controller_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "device/mp_process_ctrl_sys.h"

namespace brevan::device {
namespace {

// An identification sector: the code in bytes 0 to 13 (and whatever follows it), the sub-type
// in byte 19.
std::array<std::uint8_t, 512> Sector(const char* text, std::uint8_t subType = 0) {
  std::array<std::uint8_t, 512> s{};
  std::memcpy(s.data(), text, std::strlen(text));
  s[19] = subType;
  return s;
}

std::uint8_t Lookup(const char* text, std::uint8_t subType = 0) {
  return MpProcessCtrlSys::LookupControllerId(Sector(text, subType).data());
}

TEST(LookupControllerId, EveryCodeGivesItsIndex) {
  // Indexes 1 to 9 and 12 to 14 have one code each, 10 two and 11 three; the last three codes
  // give 15, 16 and 17 for a sub-type without a rule of its own.
  const std::vector<std::vector<const char*>> codesOfIndex = {
      {},
      {"20101K07_00001"},
      {"20101K07_00002"},
      {"20102K07_00001"},
      {"20102K07_00002"},
      {"21102K07_00001"},
      {"21102K07_00002"},
      {"21102K07_00003"},
      {"21103K07_00001"},
      {"21103K07_00002"},
      {"22101K07_00001", "22101K07_00002"},
      {"23103K07_00001", "23103K07_00002", "23103K07_00003"},
      {"23103K07_0K004"},
      {"23103K07_00005"},
      {"23107K07_00001"},
      {"23107K07_00002"},
      {"23107K07_00003"},
      {"25101K07_00001"},
  };
  for (std::size_t index = 1; index < codesOfIndex.size(); ++index) {
    for (const char* code : codesOfIndex[index]) {
      EXPECT_EQ(Lookup(code), index) << code;
      // The sub-type matters only for the last three codes.
      if (index < 15) {
        EXPECT_EQ(Lookup(code, 0xAA), index) << code;
      }
    }
  }
}

TEST(LookupControllerId, SubTypesOfTheLastThreeCodes) {
  struct Case {
    const char* code;
    std::uint8_t subType;
    std::uint8_t index;
  } cases[] = {
      {"23107K07_00002", 0xAA, 18}, {"23107K07_00002", 0xA5, 18}, {"23107K07_00002", 0x81, 0},
      {"23107K07_00002", 0x88, 0},  {"23107K07_00002", 0x82, 15}, {"23107K07_00003", 0xA5, 19},
      {"23107K07_00003", 0xAA, 19}, {"23107K07_00003", 0x82, 0},  {"23107K07_00003", 0x89, 0},
      {"23107K07_00003", 0x81, 16}, {"25101K07_00001", 0x21, 20}, {"25101K07_00001", 0x81, 0},
      {"25101K07_00001", 0x22, 17}, {"25101K07_00001", 0xAA, 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lookup(c.code, c.subType), c.index)
        << c.code << " sub-type " << std::hex << int{c.subType};
  }
}

TEST(IsSecondBrandIndex, EighteenToTwentyAreQj) {
  for (std::uint8_t index : {18, 19, 20}) EXPECT_TRUE(IsSecondBrandIndex(index)) << int{index};
  for (std::uint8_t index : {0, 1, 10, 15, 16, 17, 21, 255}) {
    EXPECT_FALSE(IsSecondBrandIndex(index)) << int{index};
  }
}

TEST(LookupControllerId, WhatIsNoKnownCode) {
  for (const char* text : {
           "",                // a sector of zeros
           "23103K07_00004",  // index 12's code has the letter K
           "20101K07_0000",   // a zero byte before the 14th character
           "20101k07_00001",  // case counts
           "20101K07_00009",
           "29999K07_00001",
       }) {
    EXPECT_EQ(Lookup(text), 0) << text;
  }
  EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(nullptr), 0);
  // Only the first fourteen characters are compared.
  EXPECT_EQ(Lookup("20102K07_00002XYZW"), 4);
}

}  // namespace
}  // namespace brevan::device
