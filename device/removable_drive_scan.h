// The walk over the removable drives that every scan makes: list them, open each, read its
// capacity, tell the caller, close it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/mp_process_ctrl_sys.h"

namespace brevan::device {

// What the scan learnt of one drive.
struct ScannedDrive {
  std::string name;
  bool opened = false;
  bool capacityRead = false;  // the capacity was asked for and READ CAPACITY answered
  std::uint32_t lastLba = 0;  // 0 unless capacityRead
};

// The caller's part in a scan, called in this order. Every member may be left empty.
struct DriveScanCalls {
  // Whether each drive that opens is asked for its capacity.
  bool readCapacity = true;
  // When set, the scan looks at this drive alone: the others are listed but neither opened nor
  // seen by `opened` and `scanned` (a drive whose own cycle runs beside the others' scans only
  // itself, never opening a drive another thread is identifying).
  std::string onlyDrive;
  // Once, after the drives are listed, with their count.
  std::function<void(int count)> listed;
  // For a drive that opened, before its capacity is read.
  std::function<void(const std::string& name)> opened;
  // For every listed drive, while it is still open. False ends the scan after this drive.
  std::function<bool(const ScannedDrive& drive)> scanned;
};

// Walks the removable drives in the system's order through the device object. Each drive is
// closed after `scanned` has seen it, a drive that failed to open included (that close only
// logs). Returns the number of removable drives listed, not of those that opened.
int ScanRemovableDrives(MpProcessCtrlSys& device, const DriveScanCalls& calls);

}  // namespace brevan::device
