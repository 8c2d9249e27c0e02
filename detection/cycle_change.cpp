/*
 * Gives each cycle step its lowercase name; kNone and any value outside the enum fall through to
 * the empty string.
 */
#include "detection/cycle_change.h"

namespace brevan::detection {

const char* CycleStepName(CycleStep step) {
  switch (step) {
    case CycleStep::kScan:
      return "scan";
    case CycleStep::kIdentify:
      return "identify";
    case CycleStep::kWatch:
      return "watch";
    case CycleStep::kHide:
      return "hide";
    case CycleStep::kNone:
      break;
  }
  return "";
}

}  // namespace brevan::detection
