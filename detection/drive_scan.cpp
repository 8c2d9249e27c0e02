#include "detection/drive_scan.h"

#include <vector>

#include "device/mp_process_ctrl_sys.h"
#include "platform/trace.h"

namespace brevan::detection {

using platform::SendTrace;

int PreScanDevice(DetectionHost& host, platform::StringList& deviceList) {
  deviceList.Clear();
  SendTrace("PreScanDevice");
  device::MpProcessCtrlSys device;  // no memo: its messages go to the trace only
  std::vector<std::string> drives;
  device.ListRemovableDrives(drives);
  host.edAutoDev = "";
  for (const std::string& drive : drives) {
    platform::DriveHandle handle = platform::kEmptyHandle;
    if (!device.OpenDrive(device::kOpenByName, 0, drive, handle)) {
      // Nothing to close; the slot holds the invalid value and closing it only logs.
      device.CloseDrive(handle);
      continue;
    }
    SendTrace("USB: " + drive);
    host.edAutoDev = drive;
    std::uint32_t lastLba = 0;
    std::uint32_t blockLength = 0;
    if (!device.ReadCapacity(handle, lastLba, blockLength)) {
      device.CloseDrive(handle);
      continue;
    }
    host.ShowResultState(kResultRunning);
    SendTrace("Have Card: " + drive);
    deviceList.Add(drive);
    host.edAutoDev = drive;
    device.CloseDrive(handle);
    return static_cast<int>(deviceList.Count());
  }
  return static_cast<int>(deviceList.Count());
}

bool CheckMediaExsit(DetectionHost& host, const std::string& drive) {
  if (drive.empty()) {
    SendTrace("No Device");
    host.edAutoDev = "";
    host.edAutoCap = "";
    return false;
  }
  SendTrace("CheckMediaExsit");
  device::MpProcessCtrlSys device;
  platform::DriveHandle handle = platform::kEmptyHandle;
  if (!device.OpenDrive(device::kOpenByName, 0, drive, handle)) {
    host.edAutoDev = "";
    host.edAutoCap = "";
    device.CloseDrive(handle);
    return false;
  }
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  const bool media = device.ReadCapacity(handle, lastLba, blockLength);
  host.edAutoCap = media ? device::CommonFunction::CapacityText(lastLba) : "No Media";
  device.CloseDrive(handle);
  return media;
}

}  // namespace brevan::detection
