// What a command block does to the medium, judged by its operation code rather than by the
// direction a user typed for it: the data guard's table. A block that writes, formats, erases,
// unmaps, ejects or remaps counts as changing the medium whether or not it carries data, and so
// does every vendor command except the reader's fixed device-information query (their effect
// lies in the device's firmware) and every operation code this table does not know.
#pragma once

#include <cstdint>
#include <string>

namespace brevan::device {

struct CommandEffect {
  bool changesMedium = true;
  std::string name;  // "FORMAT UNIT", "vendor command 0x06", for the guard's line
};

// The effect of the 16-byte command block `cdb`.
CommandEffect EffectOfCommand(const std::uint8_t* cdb);

}  // namespace brevan::device
