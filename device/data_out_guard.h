// The one check before any command that sends data to a drive: the console's jobs that write,
// a command block with a data-out phase, and the headless front end's raw and write commands
// all ask it, so the rule lives here alone.
#pragma once

#include <string>

#include "device/scsi_records.h"

namespace brevan::device {

// True when data may go to the drive open on `handle`. Otherwise false, with `line` (when given)
// the one line that tells the user why nothing was sent.
bool DataOutAllowed(DriveHandle handle, std::string* line);

}  // namespace brevan::device
