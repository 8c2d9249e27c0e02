/*
 * Turns a path to a disk node into the kernel name of a whole SCSI disk by resolving every link
 * and requiring the result to sit directly in devRoot; a partition is refused with its disk named.
 */
#include "platform/linux/disk_path_name.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/linux/block_devices.h"

namespace brevan::platform::linux_os {
namespace {

// The path with every link followed; empty (errno set) when some part of it is missing.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

std::string DiskNameFromPath(const std::string& given, const std::string& sysRoot,
                             const std::string& devRoot, std::string& why) {
  if (given.find('/') == std::string::npos) return given;
  const std::string real = RealPath(given);
  if (real.empty()) {
    why = given + ": " + std::strerror(errno);
    return {};
  }
  // devRoot may itself be a link, so it is resolved too; when it cannot be, it is compared as
  // given.
  std::string folder = RealPath(devRoot);
  if (folder.empty()) folder = devRoot;
  folder += '/';
  // Prefix test: with devRoot /dev, /dev/sdb gives sdb, while /dev/disk/x gives disk/x, which the
  // plain-name check then rejects.
  const std::string name = real.rfind(folder, 0) == 0 ? real.substr(folder.size()) : std::string();
  if (!IsPlainDiskName(name)) {
    why = given + " is not a disk in " + devRoot;
    return {};
  }
  if (IsScsiDisk(name, sysRoot)) return name;
  // A partition's sysfs entry lies inside its disk's.
  const std::string entry = sysRoot + "/class/block/" + name;
  std::error_code ec;
  if (std::filesystem::exists(entry + "/partition", ec)) {
    // The resolved sysfs entry of a partition lies inside its disk's folder, so .../sdb/sdb1
    // yields sdb.
    const std::string disk = std::filesystem::path(RealPath(entry)).parent_path().filename();
    if (IsScsiDisk(disk, sysRoot)) {
      why = given + " is the partition " + name + "; name the whole disk, " + disk;
      return {};
    }
  }
  why = given + " is " + devRoot + "/" + name + ", which is not a SCSI disk";
  return {};
}

}  // namespace brevan::platform::linux_os
