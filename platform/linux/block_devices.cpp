#include "platform/linux/block_devices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace brevan::platform::linux_os {

bool IsPlainDiskName(const std::string& name) {
  return !name.empty() && name.size() < 32 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

std::vector<BlockDisk> ListScsiDisks(const std::string& sysRoot) {
  namespace fs = std::filesystem;
  std::vector<BlockDisk> disks;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "block", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("sd", 0) != 0 || !IsPlainDiskName(name)) continue;
    if (!fs::exists(entry.path() / "device", ec)) continue;
    BlockDisk disk{name, false};
    std::ifstream removable(entry.path() / "removable");
    std::string flag;
    if (removable >> flag) disk.removable = flag == "1";
    disks.push_back(disk);
  }
  // The kernel names its SCSI disks sda..sdz, then sdaa..: shorter names come first.
  std::sort(disks.begin(), disks.end(), [](const BlockDisk& a, const BlockDisk& b) {
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  return disks;
}

}  // namespace brevan::platform::linux_os
