/*
 * Holds the preset tables as function-local statics built on first use and turns a list click into
 * command block bytes in the settings. The standard list's position is the command index; its
 * first item enters free mode, which hands over to the vendor table with vendor index 0. The other
 * standard items write their opcode, and Read and Write also write a block number and length. Any
 * vendor index outside the table's last real entry lands on "Other".
 */
#include "console/cdb_editor.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace brevan::console {

const std::vector<StandardPreset>& StandardPresets() {
  // Built once on the first call; the order of the entries is the command index the rest of the
  // console compares against.
  static const std::vector<StandardPreset> presets = {
      {"cdb-define", "CDB Define", 0x00, DataChoice::kNeither, 0},
      {"read-capacity", "Read Capacity      0x25", 0x25, DataChoice::kIn, 8},
      {"read", "Read                    0x28", 0x28, DataChoice::kIn, 0},
      {"write", "Write                   0x2A", 0x2A, DataChoice::kOut, 0},
      {"inquiry", "Inquiry                  0x12", 0x12, DataChoice::kIn, 36},
      {"request-sense", "Request Sense       0x03", 0x03, DataChoice::kIn, 18},
      {"copy-file", "CopyFile", 0x00, DataChoice::kNeither, 0},
      {"w-r-c-test", "W_R_C Test", 0x00, DataChoice::kNeither, 0},
  };
  return presets;
}

const std::vector<VendorPreset>& VendorPresets() {
  static const std::vector<VendorPreset> presets = {
      {"remap", "Remap                 0xFF", {0x06, 0xFF, 0x0A, 0x0A, 0, 0}, 13},
      {"power-off", "Power Off             0xFA", {0x06, 0xFA, 0, 0, 0, 0}, 13},
      {"power-on", "Power On              0xFE", {0x06, 0xFE, 0x02, 0x00, 0, 0}, 13},
      {"get-dev-info", "Get Dev Info          0xFD", {0x06, 0xFD, 0, 0, 0, 0}, 528},
      {"scode-switch-mode", "sCode Switch Mode 0xF9", {0x06, 0xF9, 0x42, 0x56, 0x6F, 0x99}, 13},
      {"get-vddt", "GET VDDT", {0x06, 0xA0, 0x9B, 0, 0, 0}, 528},
      {"set-vddt", "SET VDDT", {0x06, 0xA1, 0x04, 0, 0, 0}, 0},
      {"other", "Other", {0x06, 0, 0, 0, 0, 0}, 0},
  };
  return presets;
}

void ApplyVendorPreset(ConsoleSettings& settings) {
  const auto& presets = VendorPresets();
  // The last entry is "Other". Any index from 0 up to one below it is used as given; a negative
  // one or one at or past it becomes "Other", so with eight entries the indexes 7, 9 and -1 all
  // give "Other".
  const int other = static_cast<int>(presets.size()) - 1;
  const int index =
      settings.vendorIndex >= 0 && settings.vendorIndex < other ? settings.vendorIndex : other;
  const VendorPreset& preset = presets[static_cast<std::size_t>(index)];
  // Only six preset bytes are copied, so clearing first leaves bytes 6 to 15 zero.
  settings.cdb.fill(0);
  std::copy(preset.bytes.begin(), preset.bytes.end(), settings.cdb.begin());
  settings.dataLength = preset.dataLength;
  // Data In is selected for every vendor preset, whatever its data length.
  settings.data = DataChoice::kIn;
}

void ApplyStandardPreset(ConsoleSettings& settings) {
  const int index = settings.commandIndex;
  // Fixed mode clears all sixteen bytes; free mode starts from the first vendor preset.
  settings.freeMode = index == kCdbDefine;
  // Cleared before the index is checked, so an index outside the table leaves sixteen zero bytes
  // in fixed mode with the direction unchanged.
  settings.cdb.fill(0);
  if (settings.freeMode) {
    settings.vendorIndex = 0;
    ApplyVendorPreset(settings);
    return;
  }
  const auto& presets = StandardPresets();
  if (index < 0 || index >= static_cast<int>(presets.size())) return;
  const StandardPreset& preset = presets[static_cast<std::size_t>(index)];
  settings.cdb[0] = preset.opcode;
  if (index == kRead || index == kWrite) {
    // The block number is the card address divided by the addressing unit (at least 1), stored
    // big-endian in bytes 2 to 5. For example, address 1048576 gives block 2048 with unit 512, and
    // stays 1048576 with unit 1.
    platform::StoreBe32(&settings.cdb[2], static_cast<std::uint32_t>(
                                              settings.cardAddress /
                                              std::max<std::uint32_t>(settings.addressingUnit, 1)));
    settings.cdb[8] = static_cast<std::uint8_t>(settings.sectorLength);
  }
  // A preset with no direction of its own keeps whatever Data In or Data Out was chosen before.
  if (preset.data != DataChoice::kNeither) settings.data = preset.data;
}

}  // namespace brevan::console
