// Real devices on Windows: removable drive letters, volumes opened raw, command blocks through
// the SCSI pass-through.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/windows/device_control.h"
#include "platform/windows/drive_letters.h"

namespace brevan::platform::windows_os {

class WindowsBackend : public Backend {
 public:
  // `control` and `drives` are the system's except in tests.
  explicit WindowsBackend(DeviceControl& control = SystemDeviceControl(),
                          DriveLetters& drives = SystemDriveLetters());
  ~WindowsBackend() override;

  std::string Name() const override { return "windows"; }
  std::vector<std::string> ListRemovableDrives() override;
  bool HasDrive(const std::string& name) const override;
  std::string DrivePath(const std::string& name) const override;
  std::string PhysicalDrivePath(unsigned number) const override;
  DriveHandle Open(const std::string& path) override;
  bool Close(DriveHandle handle) override;
  // Locks the volume and dismounts it only when the lock was granted: a volume on which files
  // are open is never forced away. One trace line says which happened.
  void Dismount(DriveHandle handle) override;
  ScsiOutcome Execute(const ScsiRequest& request) override;
  // Only to a removable drive letter whose volume this handle holds locked (nothing else can
  // have files open on it); never to a physical drive, which may be a fixed disk. The volume
  // lock is the hold: taken after the open, it keeps everything else off the volume until the
  // handle is closed, so EndDataWrite has nothing to end here.
  bool DataWriteAllowed(DriveHandle handle, std::string* why) override;
  SystemError LastError() const override;

 private:
  struct OpenDrive {
    std::string path;
    bool locked = false;
  };
  DeviceControl& control_;
  DriveLetters& drives_;
  mutable std::mutex mutex_;
  std::map<DriveHandle, OpenDrive> open_;
};

}  // namespace brevan::platform::windows_os
