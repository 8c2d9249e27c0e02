// `probe DRIVE`: whether a card keeps the blocks it announces, and how many it really keeps.
// The card's data is kept and put back (see console/capacity_probe.h); --restore puts a probe's
// blocks back after a crash, --discard-journal lets its journal go on purpose.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/command_drive.h"
#include "cli/device_commands.h"
#include "cli/terminal_text.h"
#include "console/capacity_probe.h"
#include "console/probe_journal_restore.h"
#include "platform/state_file.h"
#include "platform/stop_request.h"

namespace brevan::cli {
namespace {

using nlohmann::json;

// Filled by the probe subcommand's flags; the exclusions set up in AddProbeCommand let at most one
// of the three be true.
struct ProbeArgs {
  bool destructive = false;
  bool restore = false;
  bool discard = false;
};

// SIGINT and SIGTERM end the probe early; the blocks still go back before the program ends.
std::atomic<bool> probeRun{true};
// Only clears the shared flag; ProbeCardCapacity sees it through setup.run and is left to stop and
// put the blocks back itself.
void OnStopRequest() {
  probeRun.store(false);
}

// The probe's step on one line of standard error, only when that is a terminal, redrawn at
// most ten times a second and wiped at the end.
class ProbeProgress : public console::ProgressListener {
 public:
  // Fixed once: when standard error is not a terminal nothing is ever drawn, so no carriage
  // returns or escape codes reach a file or pipe.
  ProbeProgress() : shown_(platform::StandardErrorIsTerminal()) {}
  // Wipes the line only if something was drawn: the carriage return goes to its start and the
  // escape sequence erases to its end.
  ~ProbeProgress() override {
    if (drawn_) std::cerr << "\r\x1b[K" << std::flush;
  }
  bool Showing() const override { return shown_; }
  void OnProgress(double percent, const std::vector<std::string>& lines) override {
    const auto now = std::chrono::steady_clock::now();
    // The first call always draws; later ones within 100 ms of the last drawing are dropped, so
    // calls at 0, 40 and 130 ms draw at 0 and 130.
    if (!shown_ || (drawn_ && now - last_ < std::chrono::milliseconds(100))) return;
    last_ = now;
    drawn_ = true;
    char done[16];
    // Five columns with one decimal, e.g. 42.36 gives " 42.4%", so the text after it keeps its
    // column; only the first of the lines is shown.
    std::snprintf(done, sizeof done, "%5.1f%%  ", percent);
    std::cerr << "\r\x1b[K" << done << (lines.empty() ? "" : lines.front()) << std::flush;
  }

 private:
  const bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

std::string Size(std::uint64_t blocks) {
  char text[32];
  // 2048 blocks to a MiB, i.e. 512-byte blocks: 1000000 blocks is 488.28 MiB, shown "488.3 MiB";
  // 4194304 blocks reaches 2048 MiB and shows "2.00 GiB".
  const double mib = static_cast<double>(blocks) / 2048.0;
  if (mib >= 1024) {
    std::snprintf(text, sizeof text, "%.2f GiB", mib / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", mib);
  }
  return text;
}

// The journal folder, or a refusal: without a journal nothing is written.
bool StateFolder(CliContext& ctx, std::string& folder) {
  // ProgramStateFolder gives an empty path with the reason on failure; the probe is then refused
  // before any block is written, as the kept data would have nowhere to go.
  std::string why;
  folder = platform::ProgramStateFolder(why);
  if (!folder.empty()) return true;
  ctx.Fail(kExitRefused, "no journal can be kept (" + why +
                             "); nothing was written. --destructive probes without keeping data");
  return false;
}

void ShowReport(CliContext& ctx, const console::ProbeReport& r, bool destructive) {
  // Only an answered probe has a verdict, a kind and a real size; for a stopped one these stay
  // JSON null and the text says none.
  const bool answered = r.end == console::ProbeEnd::kAnswered;
  json object = {{"drive", ctx.drive},
                 {"verdict", answered ? json(r.Counterfeit() ? "counterfeit" : "genuine") : json()},
                 {"kind", answered ? json(console::CounterfeitKindName(r.kind)) : json()},
                 {"announcedBlocks", r.announcedBlocks},
                 {"realBlocks", answered ? json(r.realBlocks) : json()},
                 {"cacheBlocks", r.cacheBlocks},
                 {"blocksWritten", r.blocksWritten},
                 {"blocksRead", r.blocksRead},
                 {"seconds", r.seconds},
                 {"destructive", destructive},
                 {"blocksKept", r.blocksKept},
                 {"restored", r.restored}};
  // ShowReport is reached only for answered and stopped probes, so this marks the stopped one.
  if (!answered) object["stopped"] = true;
  if (!r.journalPath.empty()) object["journal"] = r.journalPath;
  std::ostringstream text;
  if (answered) {
    text << "verdict    "
         << (r.Counterfeit() ? std::string("counterfeit: ") + console::CounterfeitKindText(r.kind)
                             : std::string("genuine"))
         << "\n";
  } else {
    text << "verdict    none (stopped)\n";
  }
  text << "announced  " << r.announcedBlocks << " blocks (" << Size(r.announcedBlocks) << ")\n";
  if (answered) text << "real       " << r.realBlocks << " blocks (" << Size(r.realBlocks) << ")\n";
  // The cache line appears only for a nonzero estimate, and the kept line only for a probe that
  // kept data.
  if (r.cacheBlocks) text << "cache      about " << r.cacheBlocks << " blocks\n";
  text << "written    " << r.blocksWritten << " blocks\n"
       << "read       " << r.blocksRead << " blocks\n";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", r.seconds);
  text << "seconds    " << seconds << "\n";
  if (!destructive) {
    text << "kept       " << r.blocksKept << " blocks, "
         << (r.restored ? "all put back and read back as they were" : "NOT all put back") << "\n";
  }
  ctx.Emit(object, text.str());
}

// Opens the drive, finds the journal folder unless destructive, runs the probe with stop requests
// caught, then shows the report and turns the probe's end into the exit code.
void RunProbe(CliContext& ctx, const ProbeArgs& args) {
  CommandDevice command(0);
  device::DriveSession session(command.device);
  if (!OpenCommandDrive(ctx, session, ctx.drive)) return;
  console::ProbeSetup setup;
  setup.destructive = args.destructive;
  if (!args.destructive && !StateFolder(ctx, setup.stateFolder)) return;
  ProbeProgress progress;
  // The flag is global, so it is set again here in case a stop request cleared it earlier in the
  // process.
  probeRun = true;
  setup.run = &probeRun;
  setup.progress = &progress;
  console::ProbeReport report;
  {
    // The handler lives only for this block, so stop requests go to OnStopRequest during the probe
    // alone.
    const platform::StopRequestHandler stop(platform::StopRequests::kInterruptAndTermination,
                                            OnStopRequest);
    report = console::ProbeCardCapacity(command.device, session.Handle(), setup);
  }
  using console::ProbeEnd;
  // Answered and stopped probes are shown; a refusal or a pending journal fails at once, a missing
  // journal too unless blocks were already written, and every other end falls through to the
  // restore check.
  switch (report.end) {
    case ProbeEnd::kAnswered:
    case ProbeEnd::kStopped:
      ShowReport(ctx, report, args.destructive);
      break;
    case ProbeEnd::kRefused:
      return ctx.Fail(kExitRefused, report.message);
    case ProbeEnd::kJournalPending:
      return ctx.Fail(kExitRefused, report.message + "; nothing was written. Run probe --restore " +
                                        ctx.drive + ", or --discard-journal to let it go");
    case ProbeEnd::kNoJournal:
      if (report.blocksWritten == 0) return ctx.Fail(kExitRefused, report.message);
      break;
    case ProbeEnd::kDeviceFailed:
    case ProbeEnd::kUnsupported:
      break;
  }
  // Checked before the verdict: blocks left unrestored outweigh any answer, and the journal path
  // tells where the kept data waits.
  if (!report.restored) {
    return ctx.Fail(kExitDeviceFailed,
                    "not every block went back; the journal " + report.journalPath +
                        " keeps them: run probe --restore " + ctx.drive + " with the card back");
  }
  // A counterfeit verdict gets its own exit code rather than a failure, so a script can tell it
  // from a device error.
  if (report.end == ProbeEnd::kAnswered) {
    ctx.exitCode = report.Counterfeit() ? kExitCounterfeit : kExitOk;
  } else if (report.end == ProbeEnd::kStopped) {
    ctx.Fail(kExitDeviceFailed, "stopped before a verdict; every block was put back");
  } else {
    ctx.Fail(kExitDeviceFailed, report.message);
  }
}

// Restores or discards the pending probe journal of the card in the drive, reports the counts and
// sets the exit code; an incomplete restore is shown first and then failed.
void RunJournal(CliContext& ctx, console::JournalAction action) {
  CommandDevice command(0);
  device::DriveSession session(command.device);
  if (!OpenCommandDrive(ctx, session, ctx.drive)) return;
  std::string folder;
  std::string why;
  folder = platform::ProgramStateFolder(why);
  if (folder.empty()) return ctx.Fail(kExitDeviceFailed, "no journal folder: " + why);
  const console::JournalRestoreReport r =
      console::HandleProbeJournal(command.device, session.Handle(), folder, action);
  using console::JournalRestoreEnd;
  // Indexed by the JournalRestoreEnd value, so this order has to follow the enum's own; refused
  // and device-failed ends return before the object is emitted.
  static constexpr const char* kEnds[] = {"restored",   "discarded", "nothing",
                                          "incomplete", "refused",   "deviceFailed"};
  json object = {{"drive", ctx.drive},
                 {"result", kEnds[static_cast<int>(r.end)]},
                 {"blocks", r.outcome.blocks},
                 {"verified", r.outcome.verified},
                 {"failed", r.outcome.failed},
                 {"otherJournals", r.otherJournals},
                 {"blocksWritten", r.blocksWritten},
                 {"blocksRead", r.blocksRead}};
  if (!r.journalPath.empty()) object["journal"] = r.journalPath;
  std::ostringstream text;
  switch (r.end) {
    case JournalRestoreEnd::kRestored:
      text << r.outcome.blocks << " blocks put back, " << r.outcome.verified
           << " read back as they were kept; journal removed\n";
      break;
    case JournalRestoreEnd::kDiscarded:
      text << "journal " << r.journalPath << " discarded; nothing was written\n";
      break;
    case JournalRestoreEnd::kNothing:
      text << "no probe journal for this card";
      // Journals of other cards are only counted here, and mentioned only when there are any.
      if (r.otherJournals) text << " (" << r.otherJournals << " of other cards left alone)";
      text << "\n";
      break;
    case JournalRestoreEnd::kIncomplete:
      text << r.outcome.blocks << " blocks written back, " << r.outcome.failed
           << " did not read back as kept; the journal stays\n";
      break;
    case JournalRestoreEnd::kRefused:
      return ctx.Fail(kExitRefused, r.message);
    case JournalRestoreEnd::kDeviceFailed:
      return ctx.Fail(kExitDeviceFailed, r.message);
  }
  ctx.Emit(object, text.str());
  // The counts go out first, then the failure, so an incomplete restore shows both what was
  // written and why the journal stays.
  if (r.end == JournalRestoreEnd::kIncomplete) ctx.Fail(kExitDeviceFailed, r.message);
}

}  // namespace

void AddProbeCommand(CLI::App& app, CliContext& ctx, CommandFilter wanted) {
  if (!wanted("probe")) return;
  // Static so the flags outlive this function; the callback reads them by name rather than by
  // capture.
  static ProbeArgs args;
  auto* probe = app.add_subcommand(
      "probe", "Find whether a card keeps the size it announces (its data is kept and put back)");
  // Fills the shared drive name, which main resolves to the backend's name before this callback
  // runs.
  probe->add_option("DRIVE", ctx.drive, "drive name")->required();
  auto* destructive = probe->add_flag("--destructive", args.destructive,
                                      "neither keep nor put back the blocks the probe writes");
  auto* restore = probe->add_flag("--restore", args.restore,
                                  "put back the blocks of a probe that was cut short");
  auto* discard = probe->add_flag("--discard-journal", args.discard,
                                  "let this card's pending journal go, writing nothing");
  destructive->excludes(restore)->excludes(discard);
  restore->excludes(discard);
  probe->callback([&ctx] {
    if (args.restore) return RunJournal(ctx, console::JournalAction::kRestore);
    if (args.discard) return RunJournal(ctx, console::JournalAction::kDiscard);
    RunProbe(ctx, args);
  });
}

}  // namespace brevan::cli
