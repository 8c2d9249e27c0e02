// The command block editor's presets: the standard list (the selected item is the job's command
// index) and, in free mode, the controller's vendor commands. Kept as tables so the page, its
// lists and the headless front end's named presets read from one source.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_settings.h"

namespace brevan::console {

struct StandardPreset {
  const char* name;  // for the headless front end
  const char* item;  // the list's text, blanks included
  std::uint8_t opcode;
  DataChoice data;  // the direction the preset selects; kNeither leaves it unchanged
  // The reply length asked for when the block is sent as it stands (the raw command); the
  // console's own jobs for these indexes send the device layer's commands instead.
  std::uint8_t allocationLength;
};

struct VendorPreset {
  const char* name;
  const char* item;
  std::array<std::uint8_t, 6> bytes;  // command bytes 0 to 5
  std::uint32_t dataLength;           // bytes read back; 0: no data phase
};

// Indexed by command index (0 to 7) and vendor index (0 to 7).
const std::vector<StandardPreset>& StandardPresets();
const std::vector<VendorPreset>& VendorPresets();

// A click on the standard list: fixed mode for any index but 0, where free mode starts with the
// vendor preset 0; Read and Write put the sector number (card address / 512) in bytes 2 to 5
// and the sector length in byte 8.
void ApplyStandardPreset(ConsoleSettings& settings);
// A click on the vendor list (also entering free mode): clears the sixteen bytes, writes the
// preset's, sets the data length and selects Data In. Any index outside 0 to 6 is "Other".
void ApplyVendorPreset(ConsoleSettings& settings);

}  // namespace brevan::console
