/*
 * Fills the console buffer before a command that sends data, either with a fill pattern or with a
 * chosen file's bytes. Both builders replace what the buffer held. BuildPatternBuffer does this
 * through Allocate. LoadFileIntoBuffer releases the buffer first, so a failed load leaves no
 * earlier data behind. The first six pattern items map by index onto kPatternBytes.
 */
#include "console/data_setup.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "console/card_addressing.h"

namespace brevan::console {
namespace {

constexpr std::uint8_t kPatternBytes[] = {0x00, 0xFF, 0x55, 0xAA, 0x5A, 0xA5};

}  // namespace

const std::vector<std::string>& PatternItems() {
  static const std::vector<std::string> items = {"0x00", "0xFF", "0x55",    "0xAA",
                                                 "0x5A", "0xA5", "Random.."};
  return items;
}

bool BuildPatternBuffer(ConsoleBuffer& buffer, std::size_t size, int patternIndex,
                        std::uint32_t seed) {
  if (!buffer.Allocate(size)) return false;
  if (size == 0) return true;
  std::uint8_t* data = buffer.Data();
  if (patternIndex == kRandomPattern) {
    std::minstd_rand random(seed);
    // Modulo 255: the random pattern never holds 0xFF, the erased state of flash.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(random() % 255);
    return true;
  }
  const bool known = patternIndex >= 0 && patternIndex < static_cast<int>(sizeof kPatternBytes);
  std::memset(data, known ? kPatternBytes[patternIndex] : 0x00, size);
  return true;
}

FileLoad LoadFileIntoBuffer(ConsoleBuffer& buffer, const std::string& chosenName, bool codeImage,
                            platform::Memo* memo) {
  buffer.Release();
  FileLoad load;
  if (chosenName.empty()) return load;
  const ChosenFile file = ReadChosenFile(chosenName, memo, "no data was loaded.");
  load.path = file.path;
  // A null block means ReadChosenFile could not read the file. The path is still returned so the
  // page can show it.
  if (!file.data) return load;
  const std::size_t length = file.length;
  load.fileLength = length;
  const std::size_t size =
      codeImage ? kCodeImageSize : (length + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
  Say(memo, "Memory Array Len : " + std::to_string(size));
  const std::size_t copied = std::min(length, size);
  // Rounding up never shrinks the size, so only a code image can be shorter than the file.
  if (copied < length) {
    Say(memo, "The file is longer than the " + std::to_string(size) +
                  "-byte code image; only its first " + std::to_string(size) + " bytes are used.");
  }
  if (!buffer.Allocate(size)) {
    Say(memo, "Cannot set aside " + std::to_string(size) + " bytes; no data was loaded.");
    return load;
  }
  // An empty file outside code-image mode rounds to a size of 0, so nothing is copied.
  if (copied) std::memcpy(buffer.Data(), file.data.get(), copied);
  load.loaded = true;
  load.bufferSize = size;
  return load;
}

}  // namespace brevan::console
