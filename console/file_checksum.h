// "Button1": a 16-bit checksum over a file, stored in its last two bytes, written to a new file
// beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memo.h"

namespace brevan::console {

struct FileChecksum {
  bool read = false;     // the input was read
  bool written = false;  // the output was written
  std::size_t fileLength = 0;
  std::string input;   // the name read (".bin" appended when it has no such extension)
  std::string output;  // the name written: the input's name followed by ".BIN"
  std::uint16_t checksum = 0;
};

// Reads the chosen file, sums all bytes but the last two, stores the sum big-endian in those two
// and writes the whole to the output name. Memo lines: "File Len : N" and "Check Sum::X"; a file
// that cannot be read, one too short to hold a checksum, or an output that cannot be written
// gets a line saying so instead, and no output file. An empty name (a cancelled dialog) does
// nothing.
FileChecksum ChecksumFile(const std::string& chosenName, platform::Memo* memo);

}  // namespace brevan::console
