// The one check before any command that sends data to a drive or changes its medium: the
// console's jobs that write, every command block the console or the raw command sends, and the
// headless front end's write commands all ask it, so the rule lives here alone. The device
// layer's one sender (ScsiCmdSys::Send) asks it again for every block it sends, so a path that
// forgets to ask sends nothing that changes the medium either.
#pragma once

#include <cstdint>
#include <string>

#include "device/scsi_records.h"

namespace brevan::device {

// True when data may go to the drive open on `handle`. Otherwise false, with `line` (when given)
// the one line that tells the user why nothing was sent. A yes also holds the disk for this
// program alone (on Linux an exclusive open of it), so nothing can mount it or take it as swap
// while the job writes: the hold lasts until EndDataOut or until the drive is closed.
bool DataOutAllowed(DriveHandle handle, std::string* line);

// The same question for one command block with its direction and data length: a block that
// changes the medium (by its operation code, see command_effect.h) or that sends data must pass
// DataOutAllowed; any other block may go to any drive.
bool CommandAllowed(DriveHandle handle, const std::uint8_t* cdb, platform::DataDirection direction,
                    std::uint32_t length, std::string* line);
// The same with the direction byte of the device records (kDataOut, kDataIn, kNoData).
bool CommandAllowed(DriveHandle handle, const std::uint8_t* cdb, std::uint8_t direction,
                    std::uint32_t length, std::string* line);

// Ends the hold a yes took on the drive; nothing happens when there is none.
void EndDataOut(DriveHandle handle);

}  // namespace brevan::device
