// The SCSI disks the kernel knows, read from sysfs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brevan::platform::linux_os {

struct BlockDisk {
  std::string name;  // kernel name, "sdb"
  bool removable = false;
};

// Whether <sysRoot>/block/<name> is a SCSI disk (what SG_IO speaks to): an "sd" name that is
// plain and has a device behind it. Loop, zram, virtio and NVMe disks are not.
bool IsScsiDisk(const std::string& name, const std::string& sysRoot = "/sys");

// SCSI disks under <sysRoot>/block in kernel order (sda ... sdz, sdaa ...).
std::vector<BlockDisk> ListScsiDisks(const std::string& sysRoot = "/sys");

// A kernel disk name: lower-case letters and digits only, so it can never be a path.
bool IsPlainDiskName(const std::string& name);

// A block device's number as the kernel gives it.
struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  bool operator==(const DeviceNumber&) const = default;
};

// The number sysfs gives for the disk: <sysRoot>/block/<name>/dev reads "MAJOR:MINOR". Nothing
// when the name is not plain or the file is missing or reads otherwise.
std::optional<DeviceNumber> DiskDeviceNumber(const std::string& name,
                                             const std::string& sysRoot = "/sys");

}  // namespace brevan::platform::linux_os
