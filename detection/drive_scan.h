// Finding the current drive and watching its medium.
#pragma once

#include <string>

#include "detection/detection_host.h"
#include "platform/string_list.h"

namespace brevan::detection {

// Takes the first removable drive whose capacity reads as the current drive: empties the device
// list, puts the drive in it and in `EdAutoDev`, and shows the running state. Returns the list's
// count: 1 for a card found, 0 for none.
int PreScanDevice(DetectionHost& host, platform::StringList& deviceList);

// True when the drive opens and its capacity reads; rewrites `EdAutoDev` and `EdAutoCap`.
bool CheckMediaExsit(DetectionHost& host, const std::string& drive);

}  // namespace brevan::detection
