// `detect --all`: every removable drive identified at once.
#include <chrono>
#include <cstdio>
#include <sstream>

#include "cli/all_drives_commands.h"
#include "cli/verdict_output.h"
#include "detection/all_drives_identify.h"

namespace brevan::cli {
namespace {

// What the run came to, counted as the verdicts arrive.
struct Tally {
  int drives = 0;
  int cards = 0;   // drives that held a card, read or not
  int brevan = 0;  // of those, each verdict
  int qj = 0;
  int notBrevan = 0;
  int unreadable = 0;  // cards that could not be read, and drives that would not open
  int noCard = 0;

  void Count(const detection::DriveVerdict& verdict, const VerdictOutput& output) {
    if (output.cardFound) ++cards;
    if (output.verdict) {
      if (verdict.state == detection::kResultBrevan) ++brevan;
      if (verdict.state == detection::kResultQj) ++qj;
      if (verdict.state == detection::kResultNotBrevan) ++notBrevan;
    } else if (output.cardFound ||
               verdict.report.outcome == detection::DetectionOutcome::kOpenFailed) {
      // A drive that does not open may hold a card all the same: nothing says it is empty.
      ++unreadable;
    } else {
      ++noCard;
    }
  }
};

}  // namespace

void RunDetectAll(CliContext& ctx) {
  const auto start = std::chrono::steady_clock::now();
  Tally tally;
  tally.drives = detection::IdentifyAllDrives([&ctx, &tally](const detection::DriveVerdict& v) {
    const VerdictOutput output = DescribeVerdict(v);
    tally.Count(v, output);
    ctx.Emit(output.object, output.line);
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::ostringstream text;
  text << "summary: " << tally.drives << (tally.drives == 1 ? " drive, " : " drives, ")
       << tally.cards << (tally.cards == 1 ? " card" : " cards");
  if (tally.cards > 0) {
    text << " (" << tally.brevan << " Brevan, " << tally.qj << " QJ, " << tally.notBrevan
         << " not Brevan)";
  }
  if (tally.unreadable > 0) text << ", " << tally.unreadable << " could not be read";
  if (tally.noCard > 0) text << ", " << tally.noCard << " without a card";
  char time[32];
  std::snprintf(time, sizeof time, ", %.2f s\n", seconds);
  text << time;
  ctx.Emit({{"summary", true},
            {"drives", tally.drives},
            {"cards", tally.cards},
            {"brevan", tally.brevan},
            {"qj", tally.qj},
            {"notBrevan", tally.notBrevan},
            {"unreadable", tally.unreadable},
            {"noCard", tally.noCard},
            {"seconds", seconds}},
           text.str());
  ctx.exitCode = tally.unreadable > 0 ? kExitUnreadable : tally.cards > 0 ? kExitOk : kExitNoCard;
  // Every failure is said where failures go too; each drive's own line says which and why.
  if (tally.unreadable > 0) {
    ctx.Fail(kExitUnreadable, std::to_string(tally.unreadable) +
                                  (tally.unreadable == 1 ? " drive" : " drives") +
                                  " could not be read or opened (see its line above)");
  }
}

}  // namespace brevan::cli
