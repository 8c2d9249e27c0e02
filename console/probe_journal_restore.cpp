/*
 * Restores or discards the journal of the card in the reader. For a restore it first checks the
 * data guard. It then reads the capacity and the first kIdentityBlocks blocks, and takes the first
 * journal in the state folder that both loads and fits that card. A discard only removes the file.
 * A restore writes the kept blocks back through RestoreKeptBlocks, and removes the journal only
 * when that outcome is complete. When the card cannot be read, the report keeps its default end,
 * kDeviceFailed.
 */
#include "console/probe_journal_restore.h"

#include "console/probe_block_io.h"
#include "console/probe_journal.h"
#include "device/data_out_guard.h"
#include "platform/state_file.h"

namespace brevan::console {

JournalRestoreReport HandleProbeJournal(device::MpProcessCtrlSys& device,
                                        device::DriveHandle handle, const std::string& stateFolder,
                                        JournalAction action) {
  JournalRestoreReport report;
  std::string refusal;
  // The guard is asked before any device command, and only for a restore, since a discard sends
  // nothing to the card.
  if (action == JournalAction::kRestore && !device::DataOutAllowed(handle, &refusal)) {
    report.end = JournalRestoreEnd::kRefused;
    report.message = refusal;
    return report;
  }
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  if (!device.ReadCapacity(handle, lastLba, blockLength)) {
    report.message = "cannot read the card's capacity (no card?)";
    return report;
  }
  ProbeBlockIo io(device, handle);
  std::vector<std::uint8_t> firstBlocks(std::size_t{kIdentityBlocks} * kProbeBlockBytes);
  if (!io.Read(0, kIdentityBlocks, firstBlocks.data())) {
    report.message = "cannot read the card's first blocks";
    report.blocksRead = io.BlocksRead();
    return report;
  }
  ProbeJournal journal;
  bool found = false;
  for (const std::string& path : ProbeJournalPaths(stateFolder)) {
    ProbeJournal candidate;
    std::string why;
    if (!found && LoadProbeJournal(path, candidate, why) &&
        JournalFitsCard(candidate, std::uint64_t{lastLba} + 1, firstBlocks)) {
      journal = std::move(candidate);
      found = true;
    } else {
      // Journals seen after the match is found, and any that fail to load or fit, are counted here
      // and left untouched.
      ++report.otherJournals;
    }
  }
  if (!found) {
    report.end = JournalRestoreEnd::kNothing;
  } else if (action == JournalAction::kDiscard) {
    report.journalPath = journal.path;
    report.end = platform::RemoveFileOnly(journal.path) ? JournalRestoreEnd::kDiscarded
                                                        : JournalRestoreEnd::kIncomplete;
    if (report.end == JournalRestoreEnd::kIncomplete) report.message = "cannot remove the journal";
  } else {
    report.journalPath = journal.path;
    report.outcome = RestoreKeptBlocks(io, journal.nonce, journal.kept);
    if (report.outcome.Complete() && platform::RemoveFileOnly(journal.path)) {
      report.end = JournalRestoreEnd::kRestored;
    } else {
      report.end = JournalRestoreEnd::kIncomplete;
      report.message =
          report.outcome.Complete() ? "cannot remove the journal" : "some blocks did not go back";
    }
  }
  report.blocksRead = io.BlocksRead();
  report.blocksWritten = io.BlocksWritten();
  return report;
}

}  // namespace brevan::console
