/*
 * Reads the Linux sysfs block tree under a given root to find SCSI disks and their device numbers.
 * Each name must pass IsPlainDiskName before it is joined into a path. ListScsiDisks keeps the
 * entries whose names start with sd and have a device entry, and reads their removable flag.
 */
#include "platform/linux/block_devices.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace brevan::platform::linux_os {

bool IsPlainDiskName(const std::string& name) {
  // Only a-z and 0-9, fewer than 32 characters, so a name never holds a slash or a dot.
  return !name.empty() && name.size() < 32 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

bool IsScsiDisk(const std::string& name, const std::string& sysRoot) {
  std::error_code ec;
  return name.rfind("sd", 0) == 0 && IsPlainDiskName(name) &&
         std::filesystem::exists(std::filesystem::path(sysRoot) / "block" / name / "device", ec);
}

std::vector<BlockDisk> ListScsiDisks(const std::string& sysRoot) {
  namespace fs = std::filesystem;
  std::vector<BlockDisk> disks;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "block", ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsScsiDisk(name, sysRoot)) continue;
    // A missing or unreadable removable file leaves the disk marked not removable.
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

std::optional<DeviceNumber> DiskDeviceNumber(const std::string& name, const std::string& sysRoot) {
  if (!IsPlainDiskName(name)) return std::nullopt;
  std::ifstream file(sysRoot + "/block/" + name + "/dev");
  // The attribute is one short line; anything longer is not it.
  char text[32] = {};
  file.read(text, sizeof text - 1);
  const char* const end = text + file.gcount();
  DeviceNumber number;
  auto [colon, ec] = std::from_chars(text, end, number.major);
  if (ec != std::errc{} || colon == end || *colon != ':') return std::nullopt;
  auto [last, ec2] = std::from_chars(colon + 1, end, number.minor);
  if (ec2 != std::errc{} || last == colon + 1) return std::nullopt;
  // Only the two numbers and one trailing newline are accepted; "8:16\n" gives 8 and 16, while
  // "8:16 x" is refused.
  if (last != end && !(*last == '\n' && last + 1 == end)) return std::nullopt;
  return number;
}

}  // namespace brevan::platform::linux_os
