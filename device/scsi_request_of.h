// The one step from the records the device classes fill to the request every backend takes.
// Nothing else in the device layer builds a platform::ScsiRequest.
#pragma once

#include <cstdint>

#include "device/scsi_records.h"
#include "platform/scsi_request.h"

namespace brevan::device {

// A record's direction byte as the backends name it; any byte but data out or data in moves
// nothing.
platform::DataDirection ToDataDirection(std::uint8_t direction);

// The direct request: the data moves in place in the record's buffer. The record's cdb length
// and the sense bytes it asks for go along as they stand.
platform::ScsiRequest ToScsiRequest(const SptdRequest& request);

// The buffered request on `handle`: the data travels in the record's area (its own, or the
// caller's it was made with), at most one area's worth; a 16-byte block, no sense asked for.
platform::ScsiRequest ToScsiRequest(DriveHandle handle, const SptBufferedRequest& request);

}  // namespace brevan::device
