// Putting back the blocks the capacity probe kept: after a probe, after an interrupted probe,
// and from a journal after a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/probe_block_io.h"
#include "console/probe_journal.h"

namespace brevan::console {

struct RestoreOutcome {
  std::size_t blocks = 0;    // kept blocks written back
  std::size_t verified = 0;  // read back as they were kept
  std::size_t failed = 0;    // could not be written back, or read back otherwise
  bool Complete() const { return failed == 0; }
};

// Writes the kept blocks back, the last kept first, then reads each back to prove it. Newest
// first matters on a card that maps two addresses onto one flash block: the block read first,
// before anything was written, holds the user's data, and it goes back last. A kept block that
// is itself a tag of run `nonce` was such a second address; the first one's check covers it.
// `tagWriteFailed[i]`, when given, marks blocks whose tag the card refused: nothing was
// written there, so a refusal to take them back is no loss.
RestoreOutcome RestoreKeptBlocks(ProbeBlockIo& io, std::uint64_t nonce,
                                 const std::vector<KeptBlock>& kept,
                                 const std::vector<bool>* tagWriteFailed = nullptr);

}  // namespace brevan::console
