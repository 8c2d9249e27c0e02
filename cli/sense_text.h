// Sense data in words for the headless front end's lines: the decoding and the standard's words
// come from the platform layer (platform/sense_text.h), the numbers beside them from here.
#pragma once

#include <string>

#include "platform/sense_text.h"

namespace brevan::cli {

using platform::DecodeSense;
using platform::SenseFields;
using platform::SenseText;

// The numbers, for a line that shows them beside the words: "key 0x2, ASC 0x3A, ASCQ 0x00".
std::string SenseNumbers(const SenseFields& sense);

}  // namespace brevan::cli
