// One command block sent through SG_IO on an open descriptor, judged the way the device layer
// expects. The backend and the vendor query helper both send through here.
#pragma once

#include "platform/scsi_request.h"

namespace brevan::platform::linux_os {

// Sends `request` (its handle is ignored) on `fd` and waits for the device, at most the
// request's timeout as the kernel counts it. Never throws; a refused, stuck or vanished
// device comes back as an error with its kind.
ScsiOutcome SendSgIo(int fd, const ScsiRequest& request);

}  // namespace brevan::platform::linux_os
