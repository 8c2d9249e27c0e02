// One command block sent through the operating system's SCSI pass-through, and what came back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/drive_handle.h"
#include "platform/system_error.h"

namespace brevan::platform {

enum class DataDirection : std::uint8_t { kOut = 0, kIn = 1, kNone = 2 };

// Direct: the data moves in the caller's buffer. Buffered: the data travels in a 64 KiB area
// inside the request, so one transfer carries at most that much. SG_IO sends both alike; the
// simulator records which one each command came in.
enum class PassThroughStyle : std::uint8_t { kDirect, kBuffered };

inline constexpr std::size_t kSenseAreaSize = 32;
inline constexpr std::size_t kMaxTransferBytes = 65536;

struct ScsiRequest {
  DriveHandle handle = kEmptyHandle;
  PassThroughStyle style = PassThroughStyle::kDirect;
  std::array<std::uint8_t, 16> cdb{};
  std::uint8_t cdbLength = 16;
  DataDirection direction = DataDirection::kNone;
  std::uint8_t* buffer = nullptr;  // caller's data, `length` bytes
  std::uint32_t length = 0;
  std::uint32_t timeoutSeconds = 0;
  std::uint8_t senseWanted = 0;  // bytes of sense data asked for (at most kSenseAreaSize)
};

struct ScsiOutcome {
  // The command reached the device and came back; when false, `error` says why.
  bool sent = false;
  std::uint8_t scsiStatus = 0;
  std::uint8_t senseLength = 0;  // sense bytes returned
  std::array<std::uint8_t, kSenseAreaSize> sense{};
  std::uint32_t bytesTransferred = 0;
  SystemError error;
};

}  // namespace brevan::platform
