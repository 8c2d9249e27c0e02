#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "device/mp_process_ctrl_sys.h"

namespace brevan::device {
namespace {

std::array<std::uint8_t, 512> Sector(const char* text, std::uint8_t subType = 0) {
  std::array<std::uint8_t, 512> s{};
  std::memcpy(s.data(), text, std::strlen(text));
  s[19] = subType;
  return s;
}

TEST(LookupControllerId, EveryCodeOfTheTable) {
  struct Case {
    const char* code;
    std::uint8_t index;
  } cases[] = {
      {"20101K07_00001", 1},  {"20101K07_00002", 2},  {"20102K07_00001", 3},
      {"20102K07_00002", 4},  {"21102K07_00001", 5},  {"21102K07_00002", 6},
      {"21102K07_00003", 7},  {"21103K07_00001", 8},  {"21103K07_00002", 9},
      {"22101K07_00001", 10}, {"22101K07_00002", 10}, {"23103K07_00001", 11},
      {"23103K07_00002", 11}, {"23103K07_00003", 11}, {"23103K07_0K004", 12},
      {"23103K07_00005", 13}, {"23107K07_00001", 14}, {"23107K07_00002", 15},
      {"23107K07_00003", 16}, {"25101K07_00001", 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(Sector(c.code).data()), c.index) << c.code;
  }
}

TEST(LookupControllerId, SubTypeRulesOfTheLastThreeCodes) {
  struct Case {
    const char* code;
    std::uint8_t subType;
    std::uint8_t index;
  } cases[] = {
      {"23107K07_00002", 0x88, 0},
      {"23107K07_00002", 0x81, 0},
      {"23107K07_00002", 0xA5, 18},
      {"23107K07_00002", 0xAA, 18},
      {"23107K07_00002", 0x00, 15},
      {"23107K07_00002", 0x82, 15},
      {"23107K07_00003", 0x82, 0},
      {"23107K07_00003", 0x89, 0},
      {"23107K07_00003", 0xA5, 19},
      {"23107K07_00003", 0xAA, 19},
      {"23107K07_00003", 0x81, 16},
      {"25101K07_00001", 0x81, 0},
      {"25101K07_00001", 0x21, 20},
      {"25101K07_00001", 0x22, 17},
      {"25101K07_00001", 0xAA, 17},
      // Codes without a rule ignore the sub-type.
      {"23103K07_00002", 0x81, 11},
      {"23103K07_00002", 0xAA, 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(Sector(c.code, c.subType).data()), c.index)
        << c.code << " sub-type " << std::hex << int{c.subType};
  }
}

TEST(LookupControllerId, WhatDoesNotMatch) {
  EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(Sector("").data()), 0);
  // The letter K matters in the code of index 12.
  EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(Sector("23103K07_00004").data()), 0);
  // A zero byte before the 14th character ends the comparison as a mismatch.
  EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(Sector("20101K07_0000").data()), 0);
  EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(Sector("20101k07_00001").data()), 0);
  EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(nullptr), 0);
}

TEST(LookupControllerId, OnlyTheFirstFourteenCharactersCount) {
  EXPECT_EQ(MpProcessCtrlSys::LookupControllerId(Sector("20102K07_00002XYZW").data()), 4);
}

}  // namespace
}  // namespace brevan::device
