/*
 * Two cycle steps that write into the host's fields, each through a device object of its own.
 * PreScanDevice scans removable drives, with host.scanDrive as the only drive, and stops at the
 * first whose capacity reads. CheckMediaExsit reopens one drive to see whether a medium is still
 * in it.
 */
#include "detection/drive_scan.h"

#include "device/drive_session.h"
#include "device/mp_process_ctrl_sys.h"
#include "device/removable_drive_scan.h"
#include "platform/trace.h"

namespace brevan::detection {

using platform::SendTrace;

int PreScanDevice(DetectionHost& host, platform::StringList& deviceList) {
  deviceList.Clear();
  SendTrace("PreScanDevice");
  device::MpProcessCtrlSys device;  // no memo: its messages go to the trace only
  device::DriveScanCalls calls;
  calls.onlyDrive = host.scanDrive;
  // Once drives are listed, EdAutoDev is emptied, so only an opened reader or a found card puts a
  // drive back in it.
  calls.listed = [&host](int) { host.edAutoDev = ""; };
  // A reader without a card stays in `EdAutoDev`, so the watch step polls it.
  calls.opened = [&host](const std::string& drive) {
    SendTrace("USB: " + drive);
    host.edAutoDev = drive;
  };
  calls.scanned = [&host, &deviceList](const device::ScannedDrive& drive) {
    // Returning true moves the scan on to the next drive.
    if (!drive.capacityRead) return true;
    host.ShowResultState(kResultRunning);
    SendTrace("Have Card: " + drive.name);
    deviceList.Add(drive.name);
    host.edAutoDev = drive.name;
    return false;  // the first card ends the scan
  };
  device::ScanRemovableDrives(device, calls);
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
  device::DriveSession session(device);
  if (!session.Open(drive)) {
    host.edAutoDev = "";
    host.edAutoCap = "";
    return false;
  }
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  const bool media = device.ReadCapacity(session.Handle(), lastLba, blockLength);
  // Example: lastLba 0x400000 gives "2.00 GB". EdAutoDev is left as it was in both cases.
  host.edAutoCap = media ? device::CommonFunction::CapacityText(lastLba) : "No Media";
  return media;
}

}  // namespace brevan::detection
