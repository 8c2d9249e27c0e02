// The request records the device access classes fill for every command.
#pragma once

#include <array>
#include <cstdint>

#include "platform/drive_handle.h"
#include "platform/scsi_request.h"
#include "platform/zeroed_block.h"

namespace brevan::device {

using platform::DriveHandle;

// Directions as the records carry them.
inline constexpr std::uint8_t kDataOut = 0;
inline constexpr std::uint8_t kDataIn = 1;
inline constexpr std::uint8_t kNoData = 2;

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
  platform::ScsiOutcome header;
  std::array<std::uint8_t, 16> cdb{};
  std::uint8_t direction = kNoData;
  std::uint32_t transferLength = 0;
  std::uint32_t timeout = 0;
  platform::ZeroedBlock data = platform::ZeroedBlock::Required(platform::kMaxTransferBytes);
};

inline platform::DataDirection ToDataDirection(std::uint8_t direction) {
  switch (direction) {
    case kDataOut:
      return platform::DataDirection::kOut;
    case kDataIn:
      return platform::DataDirection::kIn;
    default:
      return platform::DataDirection::kNone;
  }
}

}  // namespace brevan::device
