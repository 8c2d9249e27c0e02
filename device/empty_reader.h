// A reader of one make answers READ CAPACITY even without a card, always with the same last
// block address. Detection and the card tab take that answer for "no card", by one rule.
#pragma once

#include <cstdint>

#include "device/common_function.h"

namespace brevan::device {

// What that reader answers: its size text is "121 MB".
inline constexpr std::uint32_t kEmptyReaderLastLba = 248319;

// Whether a capacity answer (the last block address) is taken for an empty reader: any answer
// whose size text is that of the empty reader's ("121 MB"), so from 121 x 2048 up to
// 122 x 2048 - 1, since the answer is judged by the size a person would read for it.
inline bool IsEmptyReaderAnswer(std::uint32_t lastLba) {
  return CommonFunction::CapacityText(lastLba) == CommonFunction::CapacityText(kEmptyReaderLastLba);
}

}  // namespace brevan::device
