// A simulated memory card: sparse sectors and a firmware that presents its identification
// sector at the tag block after a complete series of knock reads.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "platform/sim/sim_profile.h"

namespace brevan::platform::sim {

inline constexpr std::uint32_t kSectorSize = 512;

class SimCard {
 public:
  explicit SimCard(SimCardSetup setup);

  std::uint32_t LastLba() const { return setup_.lastLba; }
  // Fills blocks * 512 bytes from lba on. The caller has checked the range. False when a block
  // cannot be read (a card that fails past its real size).
  bool Read(std::uint32_t lba, std::uint32_t blocks, std::uint8_t* out);
  // False, with nothing written, when the card would keep more sectors than its set-up allows,
  // or when a block lies where a failing card refuses writes.
  bool Write(std::uint32_t lba, std::uint32_t blocks, const std::uint8_t* data);
  // Pushes every block in the write cache out to the flash, as the card does in its own time.
  void FlushCache();
  std::size_t CachedBlocks() const { return cache_.size(); }

  // Knock reads seen so far in all series.
  int KnockReads() const { return knockReads_; }
  // Whether lba is one of the knock blocks (for this card's addressing unit).
  bool IsKnockBlock(std::uint32_t lba) const;

 private:
  void Observe(std::uint32_t lba);
  using Sector = std::array<std::uint8_t, kSectorSize>;
  // Whether the block lies past the flash a counterfeit card really has.
  bool PastRealSize(std::uint32_t lba) const;
  void Unwritten(std::uint32_t block, std::uint8_t* out) const;
  // The flash behind the cache, through the card's real address mapping.
  bool FlashRead(std::uint32_t lba, std::uint8_t* out) const;
  bool FlashWrite(std::uint32_t lba, const std::uint8_t* data);
  bool FitsStore(std::uint32_t lba, std::uint32_t blocks) const;

  SimCardSetup setup_;
  // Blocks the firmware listens on: the knock and tag card addresses divided by the card's
  // addressing unit.
  std::array<std::uint32_t, 3> knockBlocks_{};
  std::uint32_t tagBlock_ = 0;
  int step_ = 0;    // knock reads of the current series
  int series_ = 0;  // complete series
  int knockReads_ = 0;
  bool armed_ = false;
  std::unordered_map<std::uint32_t, Sector> sectors_;  // by flash block
  // The write cache in the order the blocks were last written; the oldest goes out first.
  std::list<std::pair<std::uint32_t, Sector>> cache_;
  std::unordered_map<std::uint32_t, std::list<std::pair<std::uint32_t, Sector>>::iterator>
      cacheIndex_;
};

}  // namespace brevan::platform::sim
