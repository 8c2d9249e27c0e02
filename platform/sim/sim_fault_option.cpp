/*
 * Turns a [simN:]KIND@N command-line text into a SimFaultOption and arms it on a SimBackend.
 * ParseSimFaultOption splits off an optional drive name at the first colon, looks the kind up in a
 * fixed table and reads the count with ParseCount. ApplySimFaultOption then sends open faults to
 * FailOpens and the other three kinds to SetFault as SimFault values.
 */
#include "platform/sim/sim_fault_option.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/printable_text.h"
#include "platform/sim/sim_drive_name.h"

namespace brevan::platform::sim {
namespace {

// The spellings accepted before the '@', matched exactly and case-sensitively.
constexpr std::array<std::pair<std::string_view, SimFaultOptionKind>, 4> kKinds{{
    {"fail", SimFaultOptionKind::kFail},
    {"timeout", SimFaultOptionKind::kTimeout},
    {"vanish", SimFaultOptionKind::kVanish},
    {"open", SimFaultOptionKind::kOpen},
}};

// Decimal digits only (no sign, no spaces), from 1 to the maximum.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
  // Ten digits at most keeps the running value far below the 64-bit limit, so the range check
  // after the loop sees the true number.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // For example "0" is refused here, and so is "1000000001", one past kMaxSimFaultCount.
  if (value < 1 || value > kMaxSimFaultCount) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<SimFaultOption> ParseSimFaultOption(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<SimFaultOption> {
    if (error) *error = "'" + PrintableAscii(text) + "': " + why;
    return std::nullopt;
  };
  std::string drive;
  std::string_view rest = text;
  // Only the first colon splits: in "sim2:vanish@4" the drive is "sim2" and the rest "vanish@4";
  // without a colon the drive stays empty.
  if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
    drive = std::string(rest.substr(0, colon));
    if (!IsSimDriveName(drive))
      return fail("a reader in front of the kind must be named simN, as in sim2:vanish@4");
    rest = rest.substr(colon + 1);
  }
  const auto at = rest.find('@');
  if (at == std::string::npos) return fail("give KIND@N, such as timeout@3");
  const std::string_view kindText = rest.substr(0, at);
  const auto kind = std::find_if(kKinds.begin(), kKinds.end(),
                                 [&](const auto& entry) { return entry.first == kindText; });
  if (kind == kKinds.end()) return fail("the kind must be fail, timeout, vanish or open");
  const auto count = ParseCount(rest.substr(at + 1));
  if (!count)
    return fail("N must be a whole number from 1 to " + std::to_string(kMaxSimFaultCount));
  return SimFaultOption{kind->second, *count, drive};
}

bool ApplySimFaultOption(SimBackend& sim, const std::string& drive, const SimFaultOption& fault) {
  switch (fault.kind) {
    case SimFaultOptionKind::kOpen:
      // The last argument 1 matches the header's rule that the N-th opening is refused once.
      return sim.FailOpens(drive, static_cast<int>(fault.at), 1);
    case SimFaultOptionKind::kFail:
      return sim.SetFault(drive, {SimFaultKind::kFail, fault.at});
    case SimFaultOptionKind::kTimeout:
      return sim.SetFault(drive, {SimFaultKind::kTimeout, fault.at});
    case SimFaultOptionKind::kVanish:
      return sim.SetFault(drive, {SimFaultKind::kVanish, fault.at});
  }
  return false;
}

}  // namespace brevan::platform::sim
