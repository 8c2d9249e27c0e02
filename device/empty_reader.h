// A reader of one make answers READ CAPACITY even without a card, always with the same last
// block address. Detection and the card tab take that answer for "no card", each by its own
// rule, both judged here from the last block address.
#pragma once

#include <cstdint>

#include "device/common_function.h"

namespace brevan::device {

// What that reader answers: its size text is "121 MB".
inline constexpr std::uint32_t kEmptyReaderLastLba = 248319;

// Detection's rule: any answer whose size text is the empty reader's ("121 MB"), so from
// 121 x 2048 up to 122 x 2048 - 1; detection judges the size a person would read.
inline bool IsEmptyReaderSize(std::uint32_t lastLba) {
  return CommonFunction::CapacityText(lastLba) == CommonFunction::CapacityText(kEmptyReaderLastLba);
}

// The card tab's rule: that reader's own answer and no other. A card whose size merely reads
// the same is still shown, so a technician can look at it.
inline bool IsEmptyReaderAnswer(std::uint32_t lastLba) {
  return lastLba == kEmptyReaderLastLba;
}

}  // namespace brevan::device
