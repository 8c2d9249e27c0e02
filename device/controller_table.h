// What the controller identification index means beyond the table that gives it.
#pragma once

#include <cstdint>

namespace brevan::device {

// Indexes 18 to 20 name controllers of the second brand (QJ); the other non-zero indexes name
// the maker's own.
bool IsSecondBrandIndex(std::uint8_t index);

}  // namespace brevan::device
