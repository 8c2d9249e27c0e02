// The base of the device access classes: the log target and small helpers every caller uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/memo.h"

namespace brevan::device {

class CommonFunction {
 public:
  // Stores the log memo (not owned; null for none).
  void SetMemo(platform::Memo* memo) { memo_ = memo; }

  // Sends the text to the trace output always, and to the memo when one is set and the flag
  // is true.
  void Log(const std::string& text, bool toMemo) const;

  // Size text of a card from its last logical block address: "%02d MB" up to 0x200000,
  // "%.2f GB" above, empty below 0x800.
  static std::string CapacityText(std::uint32_t lastLba);

  // Pause of count times 100 ms that keeps processing pending events.
  static void WaitTicks(std::uint32_t count);

  // Writes length bytes to the file (in the current directory when the flag is set).
  bool WriteBinFile(const std::uint8_t* data, std::size_t length, const std::string& fileName,
                    bool inCurrentDirectory) const;
  // Reads a whole file; null when it cannot be read. The caller owns the buffer.
  std::unique_ptr<std::uint8_t[]> ReadBinFile(const std::string& fileName, std::size_t& size) const;
  // The same for a wide-character name (UTF-8 on this system); logs an empty line, not the name.
  std::unique_ptr<std::uint8_t[]> ReadBinFileW(const std::string& fileName,
                                               std::size_t& size) const;

  // Key filters of the console's edit fields: return the key, or 0 when the field refuses it.
  static char DecimalKeyFilter(char key);
  static char HexKeyFilter(char key);

  // Reverses the byte order of a 32-bit value.
  static std::uint32_t SwapBytes32(std::uint32_t value);

  // Sums bytes 0 to length-3, stores the low 16 bits big-endian in the last two bytes and
  // returns them. Nothing happens (and 0 comes back) for a missing buffer or a length below 2.
  static std::uint16_t AppendChecksum(std::uint8_t* buffer, std::size_t length);

 protected:
  std::unique_ptr<std::uint8_t[]> ReadWholeFile(const std::string& fileName,
                                                std::size_t& size) const;

 private:
  platform::Memo* memo_ = nullptr;
};

}  // namespace brevan::device
