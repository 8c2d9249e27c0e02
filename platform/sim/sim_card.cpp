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

namespace {

// What an unwritten block of a used card holds: the same bytes for the same block every time.
void FillOldData(std::uint32_t block, std::uint8_t* out) {
  std::uint32_t x = block * 2654435761u + 0x9E3779B9u;
  for (std::uint32_t i = 0; i < kSectorSize; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<std::uint8_t>(x);
  }
}

}  // namespace

void SimCard::Unwritten(std::uint32_t block, std::uint8_t* out) const {
  if (setup_.oldData) {
    FillOldData(block, out);
  } else {
    std::memset(out, 0, kSectorSize);
  }
}

bool SimCard::PastRealSize(std::uint32_t lba) const {
  return setup_.fake != SimFake::kNone && lba >= setup_.realBlocks;
}

bool SimCard::FlashRead(std::uint32_t lba, std::uint8_t* out) const {
  std::uint32_t block = lba;
  if (PastRealSize(lba)) {
    switch (setup_.fake) {
      case SimFake::kWraps:
        block = lba % setup_.realBlocks;
        break;
      case SimFake::kLosesWrites:
        Unwritten(lba, out);
        return true;
      case SimFake::kFailsPast:
      case SimFake::kNone:
        return false;
    }
  }
  auto it = sectors_.find(block);
  if (it == sectors_.end()) {
    Unwritten(block, out);
  } else {
    std::memcpy(out, it->second.data(), kSectorSize);
  }
  return true;
}

bool SimCard::FlashWrite(std::uint32_t lba, const std::uint8_t* data) {
  std::uint32_t block = lba;
  if (PastRealSize(lba)) {
    if (setup_.fake != SimFake::kWraps) return setup_.fake == SimFake::kLosesWrites;
    block = lba % setup_.realBlocks;
  }
  std::memcpy(sectors_[block].data(), data, kSectorSize);
  return true;
}

bool SimCard::FitsStore(std::uint32_t lba, std::uint32_t blocks) const {
  if (sectors_.size() + cache_.size() + blocks <= setup_.storedSectors) return true;
  std::size_t added = 0;
  for (std::uint32_t i = 0; i < blocks; ++i) added += sectors_.count(lba + i) ? 0 : 1;
  return sectors_.size() + added <= setup_.storedSectors;
}

bool SimCard::Read(std::uint32_t lba, std::uint32_t blocks, std::uint8_t* out) {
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
    if (auto cached = cacheIndex_.find(block); cached != cacheIndex_.end()) {
      std::memcpy(sector, cached->second->second.data(), kSectorSize);
    } else if (!FlashRead(block, sector)) {
      return false;
    }
  }
  return true;
}

bool SimCard::Write(std::uint32_t lba, std::uint32_t blocks, const std::uint8_t* data) {
  if (!FitsStore(lba, blocks)) return false;
  if (setup_.fake == SimFake::kFailsPast && setup_.cacheBlocks == 0) {
    // Without a cache the card refuses the command before taking any of it.
    for (std::uint32_t i = 0; i < blocks; ++i) {
      if (PastRealSize(lba + i)) return false;
    }
  }
  for (std::uint32_t i = 0; i < blocks; ++i) {
    const std::uint8_t* sector = data + std::size_t{i} * kSectorSize;
    const std::uint32_t block = lba + i;
    if (setup_.cacheBlocks == 0) {
      FlashWrite(block, sector);
      continue;
    }
    // A block written again moves to the back: the cache keeps the order of the last writes.
    if (auto cached = cacheIndex_.find(block); cached != cacheIndex_.end()) {
      cache_.erase(cached->second);
      cacheIndex_.erase(cached);
    }
    Sector copy;
    std::memcpy(copy.data(), sector, kSectorSize);
    cache_.emplace_back(block, copy);
    cacheIndex_[block] = std::prev(cache_.end());
    while (cache_.size() > setup_.cacheBlocks) {
      // What the flash refuses on the way out is lost without a word, as the write was
      // already reported done.
      FlashWrite(cache_.front().first, cache_.front().second.data());
      cacheIndex_.erase(cache_.front().first);
      cache_.pop_front();
    }
  }
  return true;
}

void SimCard::FlushCache() {
  for (const auto& [block, sector] : cache_) FlashWrite(block, sector.data());
  cache_.clear();
  cacheIndex_.clear();
}

}  // namespace brevan::platform::sim
