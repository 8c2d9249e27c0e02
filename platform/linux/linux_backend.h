// Real devices on Linux: removable SCSI disks from sysfs, command blocks through SG_IO.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/backend.h"
#include "platform/linux/disk_in_use.h"

namespace brevan::platform::linux_os {

class LinuxBackend : public Backend {
 public:
  // sysRoot, devRoot and mountInfo are "/sys", "/dev" and this process's mount table except in
  // tests.
  explicit LinuxBackend(std::string sysRoot = "/sys", std::string devRoot = "/dev",
                        std::string mountInfo = kSelfMountInfo);
  ~LinuxBackend() override;

  std::string Name() const override { return "linux"; }
  std::vector<std::string> ListRemovableDrives() override;
  bool HasDrive(const std::string& name) const override;
  std::string DriveNameFor(const std::string& given, std::string& why) const override;
  std::string DrivePath(const std::string& name) const override;
  std::string PhysicalDrivePath(unsigned number) const override;
  DriveHandle Open(const std::string& path) override;
  bool Close(DriveHandle handle) override;
  void Dismount(DriveHandle handle) override;
  ScsiOutcome Execute(const ScsiRequest& request) override;
  // Besides the mount table (for its clear line), holds the disk with an exclusive open, which
  // the kernel refuses while the disk or any of its partitions is mounted in any mount
  // namespace, used as swap or held by another program, and which keeps all of that away until
  // the hold ends.
  bool DataWriteAllowed(DriveHandle handle, std::string* why) override;
  void EndDataWrite(DriveHandle handle) override;
  SystemError LastError() const override;

 private:
  // Empty once the handle's disk is held by an exclusive descriptor of its own (or already was);
  // otherwise why it cannot be.
  std::string HoldExclusively(DriveHandle handle, dev_t device);

  std::string sysRoot_;
  std::string devRoot_;
  std::string mountInfo_;
  mutable std::mutex mutex_;
  std::map<DriveHandle, std::string> open_;  // handle -> path, for messages
  std::map<DriveHandle, int> held_;          // handle -> its exclusive descriptor of the disk
  std::set<std::string> dismountTraced_;     // paths whose skipped dismount was traced
};

}  // namespace brevan::platform::linux_os
