// `probe --restore` and `--discard-journal`: finding the journal of the card in the reader and
// putting its blocks back, or letting it go on purpose.
#pragma once

#include <cstdint>
#include <string>

#include "console/probe_restore.h"
#include "device/mp_process_ctrl_sys.h"

namespace brevan::console {

enum class JournalAction { kRestore, kDiscard };

enum class JournalRestoreEnd {
  kRestored,      // every kept block is back and read back as kept; the journal is gone
  kDiscarded,     // the journal was removed without writing anything
  kNothing,       // no journal is pending for this card
  kIncomplete,    // some blocks did not go back; the journal stays for another try
  kRefused,       // data may not be sent to this disk (see `message`)
  kDeviceFailed,  // the card did not answer
};

struct JournalRestoreReport {
  JournalRestoreEnd end = JournalRestoreEnd::kDeviceFailed;
  std::string journalPath;
  RestoreOutcome outcome;
  std::size_t otherJournals = 0;  // pending for other cards, left alone
  std::uint64_t blocksWritten = 0;
  std::uint64_t blocksRead = 0;
  std::string message;
};

// Finds the journal of the card open on `handle` among those in `stateFolder` (by its announced
// size and first blocks) and restores or discards it. A journal of another card is never used.
JournalRestoreReport HandleProbeJournal(device::MpProcessCtrlSys& device,
                                        device::DriveHandle handle, const std::string& stateFolder,
                                        JournalAction action);

}  // namespace brevan::console
