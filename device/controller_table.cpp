// The controller identification table: the code at the start of an identification sector
// names the controller; for the last three codes a sub-type byte refines it.
#include "device/controller_table.h"

#include <array>
#include <cstring>
#include <string_view>

#include "device/mp_process_ctrl_sys.h"

namespace brevan::device {
namespace {

constexpr std::size_t kCodeLength = 14;
constexpr std::size_t kSubTypeOffset = 19;

struct SubTypeRule {
  std::array<std::uint8_t, 2> excluded;  // sub-types that mean "not identified"
  std::array<std::uint8_t, 2> second;    // sub-types that name the second brand's part
  std::uint8_t secondIndex;
};

struct ControllerCode {
  std::string_view code;
  std::uint8_t index;
  const SubTypeRule* rule;  // null: the code alone decides
};

constexpr std::uint8_t kFirstSecondBrandIndex = 18;
constexpr std::uint8_t kLastSecondBrandIndex = 20;

constexpr SubTypeRule kRule15{{0x88, 0x81}, {0xA5, 0xAA}, 18};
constexpr SubTypeRule kRule16{{0x82, 0x89}, {0xA5, 0xAA}, 19};
// One excluded and one second-brand value; the array pairs repeat them.
constexpr SubTypeRule kRule17{{0x81, 0x81}, {0x21, 0x21}, 20};

// Lookup order matters: the first code that matches decides.
constexpr ControllerCode kTable[] = {
    {"20101K07_00001", 1, nullptr},   {"20101K07_00002", 2, nullptr},
    {"20102K07_00001", 3, nullptr},   {"20102K07_00002", 4, nullptr},
    {"21102K07_00001", 5, nullptr},   {"21102K07_00002", 6, nullptr},
    {"21102K07_00003", 7, nullptr},   {"21103K07_00001", 8, nullptr},
    {"21103K07_00002", 9, nullptr},   {"22101K07_00001", 10, nullptr},
    {"22101K07_00002", 10, nullptr},  {"23103K07_00001", 11, nullptr},
    {"23103K07_00002", 11, nullptr},  {"23103K07_00003", 11, nullptr},
    {"23103K07_0K004", 12, nullptr},  // the letter K, not a zero
    {"23103K07_00005", 13, nullptr},  {"23107K07_00001", 14, nullptr},
    {"23107K07_00002", 15, &kRule15}, {"23107K07_00003", 16, &kRule16},
    {"25101K07_00001", 17, &kRule17},
};

bool Contains(const std::array<std::uint8_t, 2>& values, std::uint8_t v) {
  return values[0] == v || values[1] == v;
}

}  // namespace

bool IsSecondBrandIndex(std::uint8_t index) {
  return index >= kFirstSecondBrandIndex && index <= kLastSecondBrandIndex;
}

std::uint8_t MpProcessCtrlSys::LookupControllerId(const std::uint8_t* sector) {
  if (!sector) return 0;
  const char* text = reinterpret_cast<const char*>(sector);
  for (const ControllerCode& entry : kTable) {
    // Bounded comparison: a zero byte before the 14th character is a mismatch.
    if (std::strncmp(text, entry.code.data(), kCodeLength) != 0) continue;
    if (!entry.rule) return entry.index;
    const std::uint8_t subType = sector[kSubTypeOffset];
    if (Contains(entry.rule->excluded, subType)) return 0;
    if (Contains(entry.rule->second, subType)) return entry.rule->secondIndex;
    return entry.index;
  }
  return 0;
}

}  // namespace brevan::device
