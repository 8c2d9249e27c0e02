// How `detect` puts one drive's verdict: a line for people, an object for scripts, and the exit
// status the verdict alone would give.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "detection/all_drives_identify.h"

namespace brevan::cli {

// Exit statuses of `detect`: the verdict as its result state, or why there is none.
inline constexpr int kExitNotBrevan = 1;
inline constexpr int kExitQj = 3;
inline constexpr int kExitNoCard = 4;
inline constexpr int kExitCannotOpen = 5;
// The card answered nothing readable: the window says "not Brevan", but nothing was learnt.
inline constexpr int kExitUnreadable = 7;

struct VerdictOutput {
  nlohmann::json object;
  std::string line;  // ended by a newline
  int exitCode = 0;
  bool cardFound = false;  // the drive held a card (whether or not it could be read)
  bool verdict = false;    // the card got a verdict that says something
};

VerdictOutput DescribeVerdict(const detection::DriveVerdict& verdict);

}  // namespace brevan::cli
