// The counterfeit-capacity probe: whether a card really keeps the blocks it announces, and how
// many it keeps, found in a few thousand block writes, with every written block kept first
// (in memory and in a journal on disk) and put back afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "console/job_environment.h"
#include "device/mp_process_ctrl_sys.h"

namespace brevan::console {

enum class CounterfeitKind {
  kNone,         // genuine: every announced block keeps its data
  kWraps,        // block addresses wrap round onto earlier blocks
  kLosesWrites,  // writes past a point are lost (the blocks read as zeros or old data)
  kFailsPast,    // reads or writes past a point fail
};

enum class ProbeEnd {
  kAnswered,        // the verdict is in the report
  kStopped,         // stopped by the run flag before a verdict
  kDeviceFailed,    // the card did not answer (gone, no card, capacity unreadable)
  kRefused,         // data may not be sent to this disk (see `message`)
  kJournalPending,  // this card has a journal of an earlier probe that was never put back
  kNoJournal,       // the journal could not be written, so nothing was
  kUnsupported,     // a card the probe cannot handle (see `message`)
};

// Blocks rewritten with their own contents after the tags are written, so that a write cache of
// up to this many blocks has passed them on to the flash before they are read back.
inline constexpr std::uint32_t kDefaultFlushBlocks = 16384;  // 8 MiB

struct ProbeSetup {
  bool destructive = false;  // neither keep nor put back what the probe overwrites
  std::string stateFolder;   // where journals are kept (needed unless destructive)
  std::uint32_t flushBlocks = kDefaultFlushBlocks;
  const std::atomic<bool>* run = nullptr;  // cleared: stop, put the blocks back, end
  ProgressListener* progress = nullptr;
  std::uint64_t nonce = 0;  // the run's tag nonce; 0: a random one
};

struct ProbeReport {
  ProbeEnd end = ProbeEnd::kDeviceFailed;
  CounterfeitKind kind = CounterfeitKind::kNone;
  std::uint64_t announcedBlocks = 0;
  std::uint64_t realBlocks = 0;   // blocks that keep data, from block 0
  std::uint64_t cacheBlocks = 0;  // the write cache the card showed; 0: none seen
  std::uint64_t blocksWritten = 0;
  std::uint64_t blocksRead = 0;
  double seconds = 0;
  // Blocks kept and whether every one went back and read back as it was (always true in
  // destructive mode, which keeps nothing).
  std::uint64_t blocksKept = 0;
  bool restored = true;
  std::string journalPath;  // a journal left for `probe --restore`, when the blocks did not go back
  std::string message;      // why, when the probe ended without a verdict

  bool Counterfeit() const { return kind != CounterfeitKind::kNone; }
};

// Probes the card open on `handle`. Never throws; the device layer's own messages go to the
// device's memo.
ProbeReport ProbeCardCapacity(device::MpProcessCtrlSys& device, device::DriveHandle handle,
                              const ProbeSetup& setup);

// Words for a kind: "addresses wrap", "writes past a point are lost", ...
const char* CounterfeitKindText(CounterfeitKind kind);
// Short names for scripts: "none", "wraps", "losesWrites", "failsPast".
const char* CounterfeitKindName(CounterfeitKind kind);

}  // namespace brevan::console
