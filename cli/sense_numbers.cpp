/*
 * Formats a sense's key, ASC and ASCQ as hex, for showing beside the words.
 */
#include <cstdio>

#include "cli/sense_text.h"

namespace brevan::cli {

std::string SenseNumbers(const SenseFields& sense) {
  char text[48];
  std::snprintf(text, sizeof text, "key 0x%X, ASC 0x%02X, ASCQ 0x%02X", sense.key, sense.asc,
                sense.ascq);
  return text;
}

}  // namespace brevan::cli
