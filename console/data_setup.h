// What the console buffer holds before a command that sends data: a fill pattern, or a file's
// contents (optionally as a fixed-size code image).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/chosen_file.h"
#include "console/console_buffer.h"
#include "platform/memo.h"

namespace brevan::console {

// The pattern list's items; index 6 fills with random bytes.
const std::vector<std::string>& PatternItems();
inline constexpr int kRandomPattern = 6;

// The code image of "mCode": its fixed size and the address it is meant for.
inline constexpr std::size_t kCodeImageSize = 18432;
inline constexpr char kCodeImageAddress[] = "97A00";

// Replaces the buffer by `size` bytes of the pattern: 0x00, 0xFF, 0x55, 0xAA, 0x5A, 0xA5, or
// for index 6 pseudo-random bytes from `seed` (never 0xFF); any other index gives 0x00. A size
// of 0 leaves no heap block. False when the memory cannot be had.
bool BuildPatternBuffer(ConsoleBuffer& buffer, std::size_t size, int patternIndex,
                        std::uint32_t seed);

struct FileLoad {
  bool loaded = false;
  std::string path;            // the name read, shown beside the option
  std::size_t fileLength = 0;  // bytes in the file
  std::size_t bufferSize = 0;  // the heap block's size; 0 when nothing was loaded
};

// Releases the buffer and loads the chosen file into a new heap block: the file's length
// rounded up to whole sectors, or with `codeImage` exactly 18432 bytes (a longer file is cut to
// that with a line saying so). Reports "File Len : " and "Memory Array Len : " on the memo, or a
// line saying the file cannot be read. An empty name (a cancelled dialog) loads nothing.
FileLoad LoadFileIntoBuffer(ConsoleBuffer& buffer, const std::string& chosenName, bool codeImage,
                            platform::Memo* memo);

}  // namespace brevan::console
