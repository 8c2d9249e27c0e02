// What the result window shows. One byte; values other than these change nothing.
#pragma once

#include <cstdint>

namespace brevan::detection {

using ResultState = std::uint8_t;

inline constexpr ResultState kResultNotBrevan = 0;
inline constexpr ResultState kResultBrevan = 1;
inline constexpr ResultState kResultRunning = 2;
inline constexpr ResultState kResultQj = 3;
inline constexpr ResultState kResultHidden = 255;

inline bool IsResultState(ResultState s) {
  return s == kResultNotBrevan || s == kResultBrevan || s == kResultRunning || s == kResultQj ||
         s == kResultHidden;
}

// "not Brevan", "Brevan", "running", "QJ", "hidden"; null for any other value.
inline const char* ResultStateName(ResultState s) {
  switch (s) {
    case kResultNotBrevan:
      return "not Brevan";
    case kResultBrevan:
      return "Brevan";
    case kResultRunning:
      return "running";
    case kResultQj:
      return "QJ";
    case kResultHidden:
      return "hidden";
    default:
      return nullptr;
  }
}

}  // namespace brevan::detection
