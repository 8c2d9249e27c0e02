// Turning what SG_IO reports into the outcome the device layer judges. Kept apart from the
// ioctl itself so every combination can be checked without a device.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scsi_request.h"
#include "platform/system_error.h"

namespace brevan::platform::linux_os {

// The fields of one finished SG_IO call that decide its outcome.
struct SgResult {
  int ioctlResult = 0;  // the ioctl's return value
  int err = 0;          // errno when it failed
  std::uint8_t status = 0;
  std::uint16_t hostStatus = 0;
  std::uint16_t driverStatus = 0;
  std::uint8_t senseWritten = 0;
  int residual = 0;
  std::uint32_t requested = 0;  // dxfer_len
};

// Host and driver status values of the kernel's SCSI layer that matter here.
inline constexpr std::uint16_t kDidOk = 0x00;
inline constexpr std::uint16_t kDidNoConnect = 0x01;
inline constexpr std::uint16_t kDidTimeOut = 0x03;
inline constexpr std::uint16_t kDidBadTarget = 0x04;
inline constexpr std::uint16_t kDriverTimeout = 0x06;
inline constexpr std::uint16_t kDriverSense = 0x08;

// The outcome without its sense bytes (the caller copies senseWritten bytes itself).
ScsiOutcome TranslateSgResult(const SgResult& result);

// A system error for an errno value. Permission failures say what permission is missing:
// `opening` tells whether the device node was being opened (group disk) or a command sent
// (CAP_SYS_RAWIO).
SystemError ErrnoError(int err, bool opening);

}  // namespace brevan::platform::linux_os
