// The capacity probe's journal: every block the probe is about to overwrite, kept on disk in the
// user's state folder before the first write, so that after a crash or an unplugged reader the
// blocks can still go back. A journal names its card by the announced size and the first blocks,
// so it is never written to another card.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/probe_tag.h"
#include "platform/state_file.h"

namespace brevan::console {

// The first blocks of a card, read before the probe writes anything: with the announced size,
// what tells the card again.
inline constexpr std::uint32_t kIdentityBlocks = 8;

struct ProbeCardIdentity {
  std::uint64_t announcedBlocks = 0;
  std::vector<std::uint8_t> firstBlocks;  // kIdentityBlocks blocks
};

struct KeptBlock {
  std::uint32_t block = 0;
  ProbeBlock data{};  // what the block held before the probe wrote it
};

// A journal being written by a running probe.
class ProbeJournalWriter {
 public:
  // Creates a new journal file in `folder` for the run `nonce`; null with `why` on failure.
  static std::unique_ptr<ProbeJournalWriter> Start(const std::string& folder, std::uint64_t nonce,
                                                   const ProbeCardIdentity& card, std::string& why);
  // Appends blocks and returns once they are on the disk.
  bool Keep(const KeptBlock* blocks, std::size_t count);
  const std::string& Path() const { return path_; }

 private:
  ProbeJournalWriter(std::unique_ptr<platform::DurableFile> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}
  std::unique_ptr<platform::DurableFile> file_;
  std::string path_;
};

// A journal read back from its file.
struct ProbeJournal {
  std::string path;
  std::uint64_t nonce = 0;
  ProbeCardIdentity card;
  std::vector<KeptBlock> kept;  // in the order they were kept
};

// The journals pending in the folder.
std::vector<std::string> ProbeJournalPaths(const std::string& folder);

// Reads a journal. A record cut short at the end (the program ended while appending it, so the
// writes it was for never started) is left out. False with `why` when the file is no journal.
bool LoadProbeJournal(const std::string& path, ProbeJournal& journal, std::string& why);

// Whether the card with this announced size and these first blocks (as they read now) is the
// journal's card: each first block must hold what it held, or a tag of the journal's run, which
// a wrapping card may have put there.
bool JournalFitsCard(const ProbeJournal& journal, std::uint64_t announcedBlocks,
                     const std::vector<std::uint8_t>& firstBlocksNow);

}  // namespace brevan::console
