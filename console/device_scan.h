// "Scan Devcie": the candidate devices of the console's device list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/memo.h"

namespace brevan::console {

// Physical drives the scan tries without "Normal Reader" (0 is never tried).
inline constexpr unsigned kFirstPhysicalDrive = 1;
inline constexpr unsigned kLastPhysicalDrive = 127;

// Clears the memo and lists the devices. With "Normal Reader": every removable drive that
// opens, by name ("sdb", "sim0"). Without: every physical drive 1 to 127 whose identity check
// answers a model, as model "<=>" "PY" number ("2302<=>PY3").
std::vector<std::string> ScanDevices(bool normalReader, platform::Memo* memo);

// The physical drive number of a list item: the decimal digits after its first "Y". Nothing for
// a text without them (a name typed into the list by hand).
std::optional<unsigned> PhysicalDriveOf(const std::string& item);

}  // namespace brevan::console
