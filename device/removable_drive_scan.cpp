/*
 * Lists the removable drives through the device object, then visits each listed drive (or only
 * `onlyDrive`): opens a DriveSession on it, reads its capacity when asked to, and passes a
 * ScannedDrive to the caller's callbacks. The session is a loop local, so each drive closes when
 * its pass ends.
 */
#include "device/removable_drive_scan.h"

#include <vector>

#include "device/drive_session.h"

namespace brevan::device {

int ScanRemovableDrives(MpProcessCtrlSys& device, const DriveScanCalls& calls) {
  std::vector<std::string> names;
  const int count = device.ListRemovableDrives(
      names, calls.onlyDrive.empty() ? kMaxRemovableDrives : kEveryRemovableDrive);
  if (calls.listed) calls.listed(count);
  for (const std::string& name : names) {
    if (!calls.onlyDrive.empty() && name != calls.onlyDrive) continue;
    DriveSession session(device);
    ScannedDrive drive;
    drive.name = name;
    drive.opened = session.Open(name);
    if (drive.opened) {
      if (calls.opened) calls.opened(name);
      std::uint32_t blockLength = 0;
      // The block length is read but dropped. `lastLba` stays 0 when the read fails, because
      // ReadCapacity clears it first.
      drive.capacityRead =
          calls.readCapacity && device.ReadCapacity(session.Handle(), drive.lastLba, blockLength);
    }
    // `scanned` runs before `session` leaves scope, so it sees the drive still open; a false reply
    // breaks the loop, and the current drive still closes.
    if (calls.scanned && !calls.scanned(drive)) break;
  }
  return count;
}

}  // namespace brevan::device
