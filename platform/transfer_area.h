// The data area of one transfer, starting on a page boundary. The kernel hands a pass-through
// buffer to the device as it is only when the buffer is aligned as the device asks (USB storage
// asks for 512 bytes); any other buffer is copied through one of its own on every command.
#pragma once

#include <array>
#include <cstdint>

#include "platform/scsi_request.h"

namespace brevan::platform {

struct alignas(4096) TransferArea {
  std::array<std::uint8_t, kMaxTransferBytes> bytes{};
};

}  // namespace brevan::platform
