// A simulated memory card: sparse sectors and a firmware that presents its identification
// sector at the tag block after a complete series of knock reads.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "platform/sim/sim_profile.h"

namespace brevan::platform::sim {

inline constexpr std::uint32_t kSectorSize = 512;

class SimCard {
 public:
  explicit SimCard(SimCardSetup setup);

  std::uint32_t LastLba() const { return setup_.lastLba; }
  // Fills blocks * 512 bytes from lba on. The caller has checked the range.
  void Read(std::uint32_t lba, std::uint32_t blocks, std::uint8_t* out);
  // False, with nothing written, when the card would keep more sectors than its set-up allows.
  bool Write(std::uint32_t lba, std::uint32_t blocks, const std::uint8_t* data);

  // Knock reads seen so far in all series.
  int KnockReads() const { return knockReads_; }
  // Whether lba is one of the knock blocks (for this card's addressing unit).
  bool IsKnockBlock(std::uint32_t lba) const;

 private:
  void Observe(std::uint32_t lba);

  SimCardSetup setup_;
  // Blocks the firmware listens on: the knock and tag card addresses divided by the card's
  // addressing unit.
  std::array<std::uint32_t, 3> knockBlocks_{};
  std::uint32_t tagBlock_ = 0;
  int step_ = 0;    // knock reads of the current series
  int series_ = 0;  // complete series
  int knockReads_ = 0;
  bool armed_ = false;
  std::unordered_map<std::uint32_t, std::array<std::uint8_t, kSectorSize>> sectors_;
};

}  // namespace brevan::platform::sim
