// The SCSI disks the kernel knows, read from sysfs.
#pragma once

#include <string>
#include <vector>

namespace brevan::platform::linux_os {

struct BlockDisk {
  std::string name;  // kernel name, "sdb"
  bool removable = false;
};

// SCSI disks under <sysRoot>/block in kernel order (sda ... sdz, sdaa ...).
std::vector<BlockDisk> ListScsiDisks(const std::string& sysRoot = "/sys");

// A kernel disk name: lower-case letters and digits only, so it can never be a path.
bool IsPlainDiskName(const std::string& name);

}  // namespace brevan::platform::linux_os
