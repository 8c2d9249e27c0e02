#include "platform/sim/sim_card.h"

#include <algorithm>
#include <cstring>

namespace brevan::platform::sim {

SimCard::SimCard(SimCardSetup setup) : setup_(std::move(setup)) {
  // Cards up to 2 GiB take byte addresses, larger ones block addresses; the firmware listens
  // on the blocks the host's addresses turn into.
  const std::uint32_t unit = setup_.lastLba <= 0x400000 ? 512 : 1;
  knockBlocks_ = {0x10000 / unit, 0x60000 / unit, 0x80000 / unit};
  tagBlock_ = 0x7800 / unit;
}

bool SimCard::IsKnockBlock(std::uint32_t lba) const {
  return std::find(knockBlocks_.begin(), knockBlocks_.end(), lba) != knockBlocks_.end();
}

void SimCard::Observe(std::uint32_t lba) {
  if (lba == knockBlocks_[static_cast<std::size_t>(step_)]) {
    ++knockReads_;
    if (step_ == 0) armed_ = false;  // a new series starts
    if (++step_ == 3) {
      step_ = 0;
      ++series_;
      armed_ = !setup_.code.empty() && series_ >= setup_.presentFromSeries;
    }
  } else if (lba == knockBlocks_[0]) {
    ++knockReads_;
    armed_ = false;
    step_ = 1;
  } else if (lba != 0 && lba != tagBlock_) {
    step_ = 0;  // a stray read breaks a series in progress
  }
}

void SimCard::Read(std::uint32_t lba, std::uint32_t blocks, std::uint8_t* out) {
  Observe(lba);
  for (std::uint32_t i = 0; i < blocks; ++i) {
    std::uint8_t* sector = out + std::size_t{i} * kSectorSize;
    const std::uint32_t block = lba + i;
    if (armed_ && block == tagBlock_) {
      std::memset(sector, 0, kSectorSize);
      std::memcpy(sector, setup_.code.data(), std::min<std::size_t>(setup_.code.size(), 14));
      sector[19] = setup_.subType;
      continue;
    }
    auto it = sectors_.find(block);
    if (it == sectors_.end()) {
      std::memset(sector, 0, kSectorSize);
    } else {
      std::memcpy(sector, it->second.data(), kSectorSize);
    }
  }
}

bool SimCard::Write(std::uint32_t lba, std::uint32_t blocks, const std::uint8_t* data) {
  if (sectors_.size() + blocks > setup_.storedSectors) {
    std::size_t added = 0;
    for (std::uint32_t i = 0; i < blocks; ++i) added += sectors_.count(lba + i) ? 0 : 1;
    if (sectors_.size() + added > setup_.storedSectors) return false;
  }
  for (std::uint32_t i = 0; i < blocks; ++i) {
    auto& sector = sectors_[lba + i];
    std::memcpy(sector.data(), data + std::size_t{i} * kSectorSize, kSectorSize);
  }
  return true;
}

}  // namespace brevan::platform::sim
