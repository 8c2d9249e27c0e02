// What the detection cycle tells whoever listens: one plain value per change, the same for the
// window, the headless front end and the per-drive threads.
#pragma once

#include <cstdint>
#include <string>

#include "detection/result_state.h"

namespace brevan::detection {

// The step of the cycle that brought a change; kNone for one outside its steps (an
// identification a technician started by hand).
enum class CycleStep : std::uint8_t { kNone, kScan, kIdentify, kWatch, kHide };

// "scan", "identify", "watch", "hide", or "" for kNone.
const char* CycleStepName(CycleStep step);

struct CycleChange {
  enum class Kind : std::uint8_t {
    // The result window is switched to `state`. Every switch is reported, the hide step's
    // repeats and values that change nothing included; `newState` marks the real changes.
    kResultState,
    // A step has run: the fields are to be shown as they now are.
    kFields,
  };
  Kind kind = Kind::kFields;
  std::string drive;         // `EdAutoDev` as the step left it
  std::string capacityText;  // `EdAutoCap` as the step left it
  // kResultState: the state asked for; kFields: the last state the window took.
  ResultState state = kResultHidden;
  CycleStep reason = CycleStep::kNone;
  // kResultState only: a valid state other than the one shown before (the window starts hidden).
  bool newState = false;
};

}  // namespace brevan::detection
