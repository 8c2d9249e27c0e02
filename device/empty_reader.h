// A reader of one make answers READ CAPACITY even without a card, always with the same last
// block address. Detection and the card tab take that answer for "no card".
#pragma once

#include <cstdint>
#include <string>

#include "device/common_function.h"

namespace brevan::device {

inline constexpr std::uint32_t kEmptyReaderLastLba = 248319;

// "121 MB": the size text that detection compares a capacity text with.
inline std::string EmptyReaderCapacityText() {
  return CommonFunction::CapacityText(kEmptyReaderLastLba);
}

}  // namespace brevan::device
