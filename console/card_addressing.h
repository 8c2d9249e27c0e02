// Where the console's transfers land on a card. Sector commands take a card address, which the
// device object divides by the card's addressing unit (512 on cards up to 2 GiB, where a card
// address counts bytes; 1 above, where it counts blocks). A chunk of 128 blocks is therefore
// 128 x unit card-address units long on every card, so a transfer, the whole-card fill and a
// copy-list line reach the same blocks whatever the card's size.
#pragma once

#include <cstdint>

namespace brevan::console {

inline constexpr std::uint32_t kSectorBytes = 512;
inline constexpr std::uint32_t kChunkSectors = 128;
inline constexpr std::uint32_t kChunkBytes = kChunkSectors * kSectorBytes;  // one transfer

// The card address of a block number.
inline std::uint64_t BlockAddress(std::uint64_t block, std::uint32_t unit) {
  return block * unit;
}

// The card address of chunk `chunk` of a transfer that starts at card address `start`.
inline std::uint64_t ChunkAddress(std::uint64_t start, std::uint64_t chunk, std::uint32_t unit) {
  return start + BlockAddress(chunk * kChunkSectors, unit);
}

// Whether every block of `length` bytes from `start` on can be named in the 32-bit block field
// of READ(10) and WRITE(10); a block beyond it would wrap round to the start of the card.
inline bool FitsBlockField(std::uint64_t start, std::uint64_t length, std::uint32_t unit) {
  const std::uint64_t first = start / unit;
  const std::uint64_t blocks = (length + kSectorBytes - 1) / kSectorBytes;
  return first + (blocks ? blocks - 1 : 0) <= 0xFFFFFFFFull;
}

}  // namespace brevan::console
