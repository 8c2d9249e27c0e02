// Named setups of the simulated reader and card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevan::platform::sim {

// The most written sectors a simulated card keeps (256 MiB): a write past that fails like a worn
// card's, rather than a fill of a large simulated card taking all of the machine's memory.
inline constexpr std::size_t kMaxStoredSectors = 524288;

// How a counterfeit card treats the blocks past the flash it really has.
enum class SimFake {
  kNone,         // a genuine card: every announced block keeps its data
  kWraps,        // block addresses wrap: block b lands on block b modulo the real size
  kLosesWrites,  // writes past the real size are dropped; those blocks read as zeros
  kFailsPast,    // reads and writes past the real size fail with a medium error
};

struct SimCardSetup {
  std::uint32_t lastLba = 0;  // READ CAPACITY's answer
  // The identification sector the firmware presents after a knock series; empty: never.
  std::string code;
  std::uint8_t subType = 0;
  // The knock series (1 = the first) from which on the code is presented.
  int presentFromSeries = 1;
  std::size_t storedSectors = kMaxStoredSectors;
  SimFake fake = SimFake::kNone;
  std::uint32_t realBlocks = 0;  // blocks that really keep data, from block 0 (fakes only)
  // A write cache of this many blocks in front of the flash: a written block reads back from it
  // correctly until later writes push it out to where the flash really puts it. 0: none.
  std::uint32_t cacheBlocks = 0;
  // Blocks never written read as bytes made from their flash block number (a used card's old
  // data) instead of zeros.
  bool oldData = false;
};

struct SimProfile {
  std::string name;
  std::string description;  // one line for `sims`
  std::optional<SimCardSetup> card;
  bool makersReader = false;  // the reader's controller answers the vendor query
  // What READ CAPACITY gives for a reader without a card; 0: NOT READY as it should be.
  std::uint32_t emptyCapacity = 0;
  std::string vendor = "Generic";
  std::string product = "Card Reader";
  bool probeFails = false;    // reads at block 0 fail with a medium error
  int vanishAtKnock = 0;      // the device goes away right after this knock read (0: never)
  bool readsTimeOut = false;  // every READ(10) times out
  std::uint32_t commandMilliseconds = 0;  // every command to the card takes this long
  // How the system sees the disk: a file system of the card is mounted, or the disk is fixed
  // (not listed as removable). Either way no data may be sent to it.
  bool mountedFileSystem = false;
  bool fixedDisk = false;
};

const std::vector<SimProfile>& SimProfiles();
// Null for an unknown name.
const SimProfile* FindSimProfile(const std::string& name);

}  // namespace brevan::platform::sim
