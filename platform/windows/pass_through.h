// One command block through the Windows SCSI pass-through: the direct style moves the data in
// the caller's buffer, the buffered style carries it in the request's 64 KiB data area.
#pragma once

#include "platform/scsi_request.h"
#include "platform/windows/device_control.h"

namespace brevan::platform::windows_os {

// Never throws. A request the driver could not take (or a buffered transfer above 64 KiB, which
// is never sent) comes back with `sent` false and the system error; a command the device answered
// comes back with its SCSI status, the sense bytes the driver returned and the bytes moved.
ScsiOutcome SendPassThrough(DeviceControl& control, void* device, const ScsiRequest& request);

}  // namespace brevan::platform::windows_os
