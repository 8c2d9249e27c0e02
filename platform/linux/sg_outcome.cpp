#include "platform/linux/sg_outcome.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brevan::platform::linux_os {
namespace {

SystemError Error(int code, ErrorKind kind, std::string text) {
  return SystemError{code, std::move(text), kind};
}

// The command did not complete on the device for a reason the transport names by a number.
SystemError TransportFailure(const char* what, unsigned value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s (%s 0x%02X)", std::strerror(EIO), what, value);
  return Error(EIO, ErrorKind::kOther, text);
}

}  // namespace

SystemError ErrnoError(int err, bool opening) {
  switch (err) {
    case ETIMEDOUT:
      return Error(err, ErrorKind::kTimeout, std::strerror(err));
    case ENODEV:
    case ENXIO:
      // The reader was unplugged.
      return Error(err, ErrorKind::kNotConnected, std::strerror(err));
    case EACCES:
    case EPERM:
      return Error(err, ErrorKind::kNoPermission,
                   opening ? std::string(std::strerror(err)) +
                                 ": read-write access to the device node is needed"
                                 " (membership of group disk, or root)"
                           : std::string(std::strerror(err)) +
                                 ": this command block needs CAP_SYS_RAWIO (run as root)");
    default:
      return Error(err, ErrorKind::kOther, std::strerror(err));
  }
}

ScsiOutcome TranslateSgResult(const SgResult& r) {
  ScsiOutcome out;
  if (r.ioctlResult < 0) {
    out.error = ErrnoError(r.err, false);
    return out;
  }
  if (r.hostStatus == kDidTimeOut || (r.driverStatus & 0x0F) == kDriverTimeout) {
    out.error = ErrnoError(ETIMEDOUT, false);
    return out;
  }
  if (r.hostStatus == kDidNoConnect || r.hostStatus == kDidBadTarget) {
    out.error = ErrnoError(ENODEV, false);
    return out;
  }
  if (r.hostStatus != kDidOk) {
    out.error = TransportFailure("host status", r.hostStatus);
    return out;
  }
  const std::uint16_t driver = r.driverStatus & 0x0F;
  if (driver != 0 && driver != kDriverSense) {
    out.error = TransportFailure("driver status", r.driverStatus);
    return out;
  }
  out.sent = true;
  out.scsiStatus = r.status;
  out.senseLength =
      static_cast<std::uint8_t>(r.senseWritten < kSenseAreaSize ? r.senseWritten : kSenseAreaSize);
  // What was asked for, less what the driver left over. Counted unsigned: a length above
  // INT_MAX is no negative number, and a residual above the length moves nothing.
  const std::uint32_t left = r.residual > 0 ? static_cast<std::uint32_t>(r.residual) : 0;
  out.bytesTransferred = left < r.requested ? r.requested - left : 0;
  return out;
}

}  // namespace brevan::platform::linux_os
