// What the console page shows and the technician sets, as plain values: the page copies its
// controls in here (after its own conversion of the texts) and shows again what a call changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console_job.h"

namespace brevan::console {

// The "Data In" and "Data Out" radio buttons; neither is selected in the form's design.
enum class DataChoice : std::uint8_t { kNeither, kIn, kOut };

struct ConsoleSettings {
  // "Devcie Setup"
  bool normalReader = false;  // nyxCbDpNormalReader

  // "CDB Setup"
  int commandIndex = kReadCapacity;    // nyxClDpScCmd (kNoCommand when typed over)
  int vendorIndex = 0;                 // nyxClDpVcCmd
  std::array<std::uint8_t, 16> cdb{};  // nyxEdDpCdb0 ... nyxEdDpCdb15
  bool freeMode = false;               // the sixteen edits and the vendor list are enabled
  DataChoice data = DataChoice::kNeither;
  std::uint32_t timeoutSeconds = 5;  // nyxEdTimeout
  std::uint32_t dataLength = 0;      // nyxEdDataLen, bytes ("CDB Define" only)
  std::uint64_t cardAddress = 0;     // nyxEdDpLba: a card address, shown in hexadecimal
  // Card-address units a block takes: 512 (byte addresses) until a Read Capacity job found a
  // card above 2 GiB, then 1 (block addresses). The address field is kept a multiple of it.
  std::uint32_t addressingUnit = 512;
  std::uint32_t sectorLength = 1;  // nyxEdDpLen: 512-byte sectors
  std::uint32_t repeatCount = 1;   // CSpinEdit2

  // "Data setup"
  bool writeByFile = false;  // nyxRbDpWF; nyxRbDpWP when false
  int patternIndex = 0;      // nyxClDpWp
  std::string filePath;      // nyxEdDpFileP
  bool saveToBin = true;     // nyxCbDpSTB "Save To Bin By Read "
  bool mCode = false;        // CheckBox1 "mCode"

  // Bytes a transfer of this set-up moves: the data length for "CDB Define", else the sectors.
  std::uint64_t TransferSize() const {
    return commandIndex == kCdbDefine ? dataLength : std::uint64_t{sectorLength} * 512;
  }
};

}  // namespace brevan::console
