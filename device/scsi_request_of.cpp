#include "device/scsi_request_of.h"

#include <algorithm>

namespace brevan::device {

platform::DataDirection ToDataDirection(std::uint8_t direction) {
  switch (direction) {
    case kDataOut:
      return platform::DataDirection::kOut;
    case kDataIn:
      return platform::DataDirection::kIn;
    default:
      return platform::DataDirection::kNone;
  }
}

platform::ScsiRequest ToScsiRequest(const SptdRequest& request) {
  platform::ScsiRequest out;
  out.handle = request.handle;
  out.style = platform::PassThroughStyle::kDirect;
  out.cdb = request.cdb;
  out.cdbLength = request.cdbLength;
  out.direction = ToDataDirection(request.direction);
  out.buffer = request.dataBuffer;
  out.length = request.transferLength;
  out.timeoutSeconds = request.timeout;
  // Unless the caller asks for it, no sense data is asked for: a failing command reports its
  // status, and the sense stays with the device for a REQUEST SENSE.
  out.senseWanted = request.senseWanted;
  return out;
}

platform::ScsiRequest ToScsiRequest(DriveHandle handle, const SptBufferedRequest& request) {
  platform::ScsiRequest out;
  out.handle = handle;
  out.style = platform::PassThroughStyle::kBuffered;
  out.cdb = request.cdb;
  out.cdbLength = 16;
  out.direction = ToDataDirection(request.direction);
  out.buffer = request.Area();
  out.length = std::min<std::uint32_t>(request.transferLength, platform::kMaxTransferBytes);
  out.timeoutSeconds = request.timeout;
  out.senseWanted = 0;
  return out;
}

}  // namespace brevan::device
