// The verdicts in words: what the result window's pictures say, for those who cannot see them
// (the window's accessible name and description) and for the tray icon's tip.
#pragma once

#include "detection/result_state.h"

namespace brevan::gui {

// The program's name as the desktop shows it.
inline constexpr const char* kProgramDisplayName = "Brevan Inside";

// The headline of each verdict picture (its title); null for states that show none.
inline const char* VerdictTitle(detection::ResultState state) {
  switch (state) {
    case detection::kResultNotBrevan:
      // Also the verdict for a card that could not be read: it says only what was not found.
      return "No Brevan controller found";
    case detection::kResultBrevan:
      return "Brevan inside";
    case detection::kResultQj:
      return "QJ controller inside";
    default:
      return nullptr;
  }
}

// What the picture says under its headline, its lines joined; null for states that show no verdict.
inline const char* VerdictDescription(detection::ResultState state) {
  switch (state) {
    case detection::kResultNotBrevan:
      return "No Brevan flash controller answered this check. Another maker's controller, or a "
             "card that could not be read. To check again, take the card out and put it back in.";
    case detection::kResultBrevan:
      return "This card is driven by a genuine Brevan flash controller. You can use it with every "
             "Brevan card tool and service.";
    case detection::kResultQj:
      return "This card is driven by a QJ controller, Brevan's second brand. Brevan card tools "
             "and services support it in full.";
    default:
      return nullptr;
  }
}

// The tray icon's tip after the program's name: the verdict, or what the program is doing.
inline const char* TrayStateWords(detection::ResultState state) {
  if (const char* title = VerdictTitle(state)) return title;
  return state == detection::kResultRunning ? "checking a card" : "waiting for a card";
}

}  // namespace brevan::gui
