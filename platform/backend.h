// The operating system as the device classes see it. One implementation is chosen at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/drive_handle.h"
#include "platform/scsi_request.h"
#include "platform/system_error.h"

namespace brevan::platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // Short name of this backend ("linux", "sim").
  virtual std::string Name() const = 0;

  // Removable drives by name, in the system's order ("sdb" on Linux, "sim0" in the simulator).
  virtual std::vector<std::string> ListRemovableDrives() = 0;

  // Whether a drive of that name exists (removable or not); names are never paths.
  virtual bool HasDrive(const std::string& name) const = 0;

  // The drive name for what a user typed, which may be a path the system resolves to one
  // ("/dev/sdb" or "/dev/disk/by-id/..." on Linux). Empty, with `why`, for a path that names
  // no drive. A name that comes back is still only a name: HasDrive decides on it as on any.
  virtual std::string DriveNameFor(const std::string& given, std::string& why) const {
    static_cast<void>(why);
    return given;
  }

  // The path opened for a drive name ("/dev/sdb"), and for physical drive n: the n-th disk
  // counting from 0 in the system's order (on Linux sda is 0, sdb is 1).
  virtual std::string DrivePath(const std::string& name) const = 0;
  virtual std::string PhysicalDrivePath(unsigned number) const = 0;

  // Opens a path as a raw device. Returns kInvalidHandle on failure, with LastError() set.
  virtual DriveHandle Open(const std::string& path) = 0;
  // Returns false for a handle that is not open (kInvalidHandle included).
  virtual bool Close(DriveHandle handle) = 0;
  // The step after every successful open. Nothing is ever unmounted (pass-through reads the
  // device, not the page cache, and a user's mounted volume stays theirs); the backend traces
  // once per drive that the step was skipped.
  virtual void Dismount(DriveHandle handle) = 0;

  // Sends one command block. Never throws; a vanished or stuck device comes back as an error.
  virtual ScsiOutcome Execute(const ScsiRequest& request) = 0;

  // Whether data may be sent to the drive open on `handle`: only to a removable disk on which
  // neither the disk nor any of its partitions holds a mounted file system. Asked of the open
  // handle at the moment of use, so the answer is about the device the data would reach. On
  // false, `why` (when given) says why in a few words ("sdb1 is mounted on /media/card").
  // On true the disk is held for this handle alone where the system can do that, so that
  // nothing mounts it, takes it as swap or builds on it while data goes out; the hold lasts
  // until EndDataWrite or Close.
  virtual bool DataWriteAllowed(DriveHandle handle, std::string* why) = 0;
  // Ends the hold DataWriteAllowed took on the handle's disk; nothing when there is none.
  virtual void EndDataWrite(DriveHandle /*handle*/) {}

  // The error of the last failed Open or Close on this thread.
  virtual SystemError LastError() const = 0;
};

// The backend chosen at start-up; never null once set. Owned by the front end.
//
// Process-wide on purpose, and the one way the device layer reaches the system: a front end
// picks the real system or the simulator once, before any drive is opened, and never changes
// it while a drive is open. The device objects are made where the work is (each detection
// step, each console job, each drive of a scan, on the thread that runs it), often a dozen in
// one run; handing the backend through all of them would change nothing but their signatures.
// Tests set their simulator here and put the previous backend back.
Backend& CurrentBackend();
void SetCurrentBackend(Backend* backend);

}  // namespace brevan::platform
