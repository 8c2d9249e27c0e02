// A simulated USB card reader: answers command blocks with the status, sense and data a real
// reader gives, for the card it holds (or none).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/scsi_request.h"
#include "platform/sim/sim_card.h"
#include "platform/sim/sim_profile.h"

namespace brevan::platform::sim {

enum class SimFaultKind { kNone, kFail, kTimeout, kVanish };

// A fault that strikes the n-th command the reader receives (counting from 1).
struct SimFault {
  SimFaultKind kind = SimFaultKind::kNone;
  std::uint64_t atCommand = 0;
};

class SimReader {
 public:
  explicit SimReader(const SimProfile& profile);

  ScsiOutcome Execute(const ScsiRequest& request);

  // Puts the card of a profile in (replacing any) or takes it out; the reader's own
  // behaviour stays.
  void InsertCard(const SimProfile& cardProfile);
  void RemoveCard();
  bool HasCard() const { return card_.has_value(); }
  SimCard* Card() { return card_ ? &*card_ : nullptr; }

  void SetFault(SimFault fault) { fault_ = fault; }
  // Unplugged: every later command fails as not connected.
  void Vanish() { vanished_ = true; }
  // Plugged back in: answers again, with the card it held.
  void Reattach() { vanished_ = false; }
  bool Vanished() const { return vanished_; }
  // Commands received so far; a fault's `atCommand` counts in these.
  std::uint64_t CommandCount() const { return commands_; }

 private:
  ScsiOutcome Answer(const ScsiRequest& request);
  ScsiOutcome CheckCondition(const ScsiRequest& request, std::uint8_t key, std::uint8_t asc,
                             std::uint8_t ascq);
  ScsiOutcome DataIn(const ScsiRequest& request, const std::uint8_t* data, std::uint32_t size);
  ScsiOutcome ReadWrite(const ScsiRequest& request);
  static ScsiOutcome Good();
  static ScsiOutcome TransportError(int code, ErrorKind kind);

  SimProfile readerProfile_;
  SimProfile cardProfile_;
  std::optional<SimCard> card_;
  std::array<std::uint8_t, 18> pendingSense_{};
  SimFault fault_;
  // Read without the reader's lock by the drive listing, while a command may be running.
  std::atomic<bool> vanished_{false};
  std::uint64_t commands_ = 0;
};

}  // namespace brevan::platform::sim
