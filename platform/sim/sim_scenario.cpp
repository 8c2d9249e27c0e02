/*
 * Turns a semicolon-separated script into time-ordered simulator steps and carries a step out on a
 * simulated backend. ParseSimScenario splits the script on ';', skips blank pieces and hands each
 * to ParseStep. ParseStep reads the time, the action, an insert's profile and an optional reader,
 * and on the first mistake writes the reason to `error`. The parsed steps are then sorted by
 * millisecond. ApplySimStep falls back to the caller's first drive when a step names no reader,
 * drives the backend and returns the matching arrival or removal event.
 */
#include "platform/sim/sim_scenario.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/printable_text.h"
#include "platform/sim/sim_drive_name.h"

namespace brevan::platform::sim {
namespace {

std::optional<SimStep> ParseStep(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::vector<std::string> words;
  // Words are split on any whitespace, so extra spaces or tabs between them change nothing.
  for (std::string word; in >> word;) words.push_back(word);
  auto fail = [&](const std::string& why) -> std::optional<SimStep> {
    // Quoted printable: the message stays one line of text whatever was typed.
    if (error) *error = "in \"" + PrintableAscii(text) + "\": " + why;
    return std::nullopt;
  };
  const std::string time = words.empty() ? std::string() : words[0];
  const std::string action = words.size() > 1 ? words[1] : std::string();
  double seconds = -1;
  try {
    std::size_t used = 0;
    // stod alone would take "2x" as 2; requiring every character to be used rejects trailing text,
    // and an empty time throws and lands in the catch.
    seconds = std::stod(time, &used);
    if (used != time.size()) seconds = -1;
  } catch (...) {
    seconds = -1;
  }
  // Written as a negated range so that a NaN, which fails every comparison, is rejected too;
  // infinity fails the upper bound.
  if (!(seconds >= 0 && seconds <= 86400)) return fail("the time must be seconds from 0 to 86400");
  SimStep step;
  // To the nearest millisecond, halves up (the part after the point is taken off exactly).
  const double ms = seconds * 1000;
  // Truncate, then round up on a remainder of at least 0.5: an ms of 1234.75 becomes 1234, then
  // 1235. The largest time, 86400 s, is 86,400,000 ms, which fits in 32 bits.
  step.atMs = static_cast<std::uint32_t>(ms);
  if (ms - step.atMs >= 0.5) ++step.atMs;
  // What follows the action: the insert's profile, then the reader with its joining word.
  std::size_t next = 2;
  if (action == "insert") {
    const std::string profile = words.size() > next ? words[next++] : std::string();
    // An unknown name and a known profile without a card get separate messages.
    if (profile.empty() || !FindSimProfile(profile)) {
      return fail("insert needs a simulator profile name (see sims)");
    }
    if (!FindSimProfile(profile)->card) return fail("profile " + profile + " has no card");
    step.action = SimAction::kInsert;
    step.profile = profile;
  } else if (action == "remove" || action == "unplug" || action == "plug") {
    step.action = action == "remove"   ? SimAction::kRemove
                  : action == "unplug" ? SimAction::kUnplug
                                       : SimAction::kPlug;
  } else {
    return fail("the action must be insert, remove, unplug or plug");
  }
  // Only insert and remove have a joining word; for unplug and plug `joining` is empty, so
  // *joining is false and no word is skipped for them.
  const char* joining = step.action == SimAction::kInsert   ? "into"
                        : step.action == SimAction::kRemove ? "from"
                                                            : "";
  if (words.size() > next) {
    // The joining word is optional: "5 remove sim2" and "5 remove from sim2" both name sim2, but a
    // joining word with no valid reader after it is an error. An unjoined word that is no reader
    // name is left for the check below.
    const bool joined = *joining && words[next] == joining;
    if (joined) ++next;
    if (words.size() > next && IsSimDriveName(words[next])) {
      step.drive = words[next++];
    } else if (joined) {
      return fail(std::string(joining) + " needs a reader: simN");
    }
  }
  // Any word still unread is an error; for actions other than insert the message shows the
  // accepted form rather than the word.
  if (words.size() > next) {
    if (step.action != SimAction::kInsert) {
      return fail(action + " takes no argument but its reader (" + (*joining ? "from " : "") +
                  "simN)");
    }
    return fail("unexpected \"" + PrintableAscii(words[next]) + "\"");
  }
  return step;
}

}  // namespace

std::optional<SimScenario> ParseSimScenario(const std::string& script, std::string* error) {
  SimScenario scenario;
  std::istringstream in(script);
  std::string part;
  while (std::getline(in, part, ';')) {
    // Whitespace-only pieces, such as the one after a trailing ';', are skipped rather than
    // treated as errors.
    if (part.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    auto step = ParseStep(part, error);
    // The first bad step ends parsing; ParseStep has already filled in `error`.
    if (!step) return std::nullopt;
    scenario.steps.push_back(*step);
  }
  if (scenario.steps.empty()) {
    if (error) *error = "the script has no steps";
    return std::nullopt;
  }
  // The sort is stable, so steps at the same time keep script order: "3 remove; 3 insert qj"
  // removes first.
  std::stable_sort(scenario.steps.begin(), scenario.steps.end(),
                   [](const SimStep& a, const SimStep& b) { return a.atMs < b.atMs; });
  return scenario;
}

const SimScenario& DemoScenario() {
  // Parsed once, on the first call, and kept for the life of the program; no error text is wanted,
  // so nullptr is passed.
  static const SimScenario demo = *ParseSimScenario(
      "1.5 insert brevan; 9.5 remove; 11.5 insert qj; 19.5 remove; 21.5 insert plain; 31.5 remove",
      nullptr);
  return demo;
}

DeviceEvent ApplySimStep(SimBackend& sim, const std::string& firstDrive, const SimStep& step) {
  // `drive` refers to one of the two strings rather than copying it.
  const std::string& drive = step.drive.empty() ? firstDrive : step.drive;
  DeviceEvent event;
  event.isVolume = true;
  event.driveName = drive;
  switch (step.action) {
    case SimAction::kInsert:
      // The dereference relies on the step coming from the parser, which checked that the profile
      // exists.
      sim.InsertCard(drive, *FindSimProfile(step.profile));
      event.eventCode = kDeviceArrival;
      break;
    case SimAction::kRemove:
      sim.RemoveCard(drive);
      event.eventCode = kDeviceRemoveComplete;
      break;
    case SimAction::kUnplug:
      // Unplugging a reader is reported like a card removal, and plugging it in like an arrival.
      sim.Unplug(drive);
      event.eventCode = kDeviceRemoveComplete;
      break;
    case SimAction::kPlug:
      sim.Plug(drive);
      event.eventCode = kDeviceArrival;
      break;
  }
  return event;
}

}  // namespace brevan::platform::sim
