/*
 * Turns one drive's detection verdict into a line for people, a JSON object for scripts, an exit
 * status and two flags. The detection outcome picks the verdict word. Outcomes where the drive
 * could not be opened or held no medium get fixed words, and every outcome that reached the card
 * uses the result state's name. CardUnreadable tells a failed tag step whose reads failed apart
 * from one where the card merely presented no controller code. That split decides the exit status,
 * the verdict flag and whether the reason appears in the line.
 */
#include "cli/verdict_output.h"

#include <sstream>

#include "cli/cli_context.h"

namespace brevan::cli {
namespace {

using detection::DetectionOutcome;
using nlohmann::json;

// True only for kTagFailed with a tag result other than kTagNotIdentified, meaning the card's
// reads failed rather than the card answering without a code.
bool CardUnreadable(const detection::DetectionReport& report) {
  return report.outcome == DetectionOutcome::kTagFailed &&
         report.tagResult != device::kTagNotIdentified;
}

// Why the verdict is what it is, in a few words for people and scripts.
std::string Reason(const detection::DetectionReport& report) {
  switch (report.outcome) {
    case DetectionOutcome::kOpenFailed:
    case DetectionOutcome::kReopenFailed:
      return "the drive could not be opened";
    case DetectionOutcome::kNoCapacity:
      return "no medium: the capacity could not be read";
    case DetectionOutcome::kEmptyReader:
      return "no medium: the reader reports 121 MB";
    case DetectionOutcome::kReaderIsMakers:
      return "the reader's controller answered the vendor query";
    case DetectionOutcome::kSecondBrand:
      return "the card presented a second-brand controller code";
    case DetectionOutcome::kBrevanController:
      return "the card presented a Brevan controller code";
    case DetectionOutcome::kTagFailed:
      // The tag failure is left to CardUnreadable, which picks between the two wordings below.
      break;
  }
  return CardUnreadable(report) ? "the card's reads failed"
                                : "the card answered but presented no controller code";
}

}  // namespace

VerdictOutput DescribeVerdict(const detection::DriveVerdict& v) {
  const detection::DetectionReport& report = v.report;
  VerdictOutput out;
  std::string verdict;
  // Both stay JSON null unless the outcome reached the card, so scripts see null state and index
  // when there was no card or no open.
  json state = nullptr;
  json index = nullptr;
  switch (report.outcome) {
    case DetectionOutcome::kOpenFailed:
    case DetectionOutcome::kReopenFailed:
      verdict = "cannot open";
      out.exitCode = kExitCannotOpen;
      // The reopen comes after the capacity was read: a card is there.
      out.cardFound = report.outcome == DetectionOutcome::kReopenFailed;
      break;
    case DetectionOutcome::kNoCapacity:
    case DetectionOutcome::kEmptyReader:
      verdict = "no card";
      out.exitCode = kExitNoCard;
      break;
    case DetectionOutcome::kReaderIsMakers:
    case DetectionOutcome::kBrevanController:
    case DetectionOutcome::kSecondBrand:
    case DetectionOutcome::kTagFailed:
      state = v.state;
      verdict = detection::ResultStateName(v.state);
      // The controller index is kept only where the card itself presented a controller code, not
      // for the reader's controller or a failed tag step.
      if (report.outcome != DetectionOutcome::kReaderIsMakers &&
          report.outcome != DetectionOutcome::kTagFailed) {
        index = report.index;
      }
      // Brevan and Qj states decide first. Any other state is unreadable when the reads failed,
      // else not Brevan. Example: kTagFailed with kTagNotIdentified and another state gives
      // kExitNotBrevan (1).
      out.exitCode = v.state == detection::kResultBrevan ? kExitOk
                     : v.state == detection::kResultQj   ? kExitQj
                     : CardUnreadable(report)            ? kExitUnreadable
                                                         : kExitNotBrevan;
      out.cardFound = true;
      out.verdict = !CardUnreadable(report);
      break;
  }
  const std::string reason = Reason(report);
  std::ostringstream text;
  text << v.drive << ": " << verdict;
  if (report.outcome == DetectionOutcome::kReaderIsMakers) text << " (the reader's controller)";
  // The conversion to int makes the stream print the index as a number.
  if (!index.is_null()) text << " (controller index " << int{report.index} << ")";
  if (!v.capacityText.empty()) text << ", " << v.capacityText;
  // The reason goes into the line only for an unreadable card, but it is always in the object.
  if (CardUnreadable(report)) text << " (" << reason << ")";
  text << "\n";
  out.line = text.str();
  out.object = {{"drive", v.drive},
                {"state", state},
                {"verdict", verdict},
                {"index", index},
                {"capacityText", v.capacityText},
                {"tagResult", report.tagResult < 0 ? json(nullptr) : json(report.tagResult)},
                {"reason", reason}};
  return out;
}

}  // namespace brevan::cli
