// The request records the device access classes fill for every command.
#pragma once

#include <array>
#include <cstdint>

#include "platform/drive_handle.h"
#include "platform/scsi_request.h"
#include "platform/zeroed_block.h"

namespace brevan::device {

using platform::DriveHandle;

// Directions as the records carry them: the byte values of the backends' own direction, which
// ToDataDirection (scsi_request_of.h) turns them back into.
inline constexpr std::uint8_t kDataOut = static_cast<std::uint8_t>(platform::DataDirection::kOut);
inline constexpr std::uint8_t kDataIn = static_cast<std::uint8_t>(platform::DataDirection::kIn);
inline constexpr std::uint8_t kNoData = static_cast<std::uint8_t>(platform::DataDirection::kNone);

// What a caller hands to ScsiCmdSys. Callers zero it (value-initialise) before filling it.
struct ScsiCommand {
  DriveHandle handle = platform::kEmptyHandle;
  std::uint32_t timeout = 0;         // seconds
  std::uint32_t transferLength = 0;  // bytes
  std::uint8_t selector = 0;         // standard command to build
  std::array<std::uint8_t, 16> cdb{};
  std::uint8_t direction = kNoData;
  std::uint8_t* buffer = nullptr;
  std::uint8_t senseWanted = 0;  // sense bytes asked for with the command (SendCdb only)
};

// The direct pass-through request: the data moves in the caller's buffer, in place.
struct SptdRequest {
  bool success = false;
  DriveHandle handle = platform::kEmptyHandle;
  platform::ScsiOutcome header;  // status, sense and system error as they came back
  std::uint8_t cdbLength = 16;
  std::uint8_t direction = kNoData;
  std::array<std::uint8_t, 16> cdb{};
  std::uint8_t* dataBuffer = nullptr;
  std::uint32_t transferLength = 0;
  std::uint32_t timeout = 0;     // seconds
  std::uint8_t senseWanted = 0;  // sense bytes asked for; none unless a caller wants its own
};

// The buffered pass-through request: the data travels in the request's own 64 KiB area, so one
// transfer carries at most that much. The area is zero-filled pages of its own, brought in only
// as far as a transfer fills them.
struct SptBufferedRequest {
  SptBufferedRequest() = default;
  // A request whose data moves straight in and out of the caller's area (at least
  // `transferLength` bytes) and that sets no area of its own aside: large jobs send one for every
  // 64 KiB, and a copy through a cleared area each time costs as much as the transfer itself on
  // a slow machine.
  explicit SptBufferedRequest(std::uint8_t* callersArea) : data(), callersArea_(callersArea) {}

  // Where the data travels: the caller's area when one was given, else the request's own.
  std::uint8_t* Area() const { return callersArea_ ? callersArea_ : data.Data(); }

  platform::ScsiOutcome header;
  std::array<std::uint8_t, 16> cdb{};
  std::uint8_t direction = kNoData;
  std::uint32_t transferLength = 0;
  std::uint32_t timeout = 0;
  platform::ZeroedBlock data = platform::ZeroedBlock::Required(platform::kMaxTransferBytes);

 private:
  std::uint8_t* callersArea_ = nullptr;
};

}  // namespace brevan::device
