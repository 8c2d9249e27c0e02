// Re-enumerates the USB mass-storage devices: card readers, and any USB stick or disk as well,
// since nothing tells a reader from them at this level. On Linux by taking their
// authorisation away and giving it back through sysfs, which makes the kernel drop and probe them
// again; other USB devices are not touched, nor is a reader any of whose disks holds a mounted
// file system or is otherwise in use: dropping it would pull the disk from under its user. On
// Windows through the configuration manager, which leaves a reader's disks in place.
#pragma once

#include <string>
#include <vector>

namespace brevan::tools {

inline constexpr const char* kSysRoot = "/sys";
inline constexpr const char* kMountTable = "/proc/self/mountinfo";

enum class ReenumerateResult {
  kDone = 0,          // every free mass-storage device was re-enumerated (or there was none)
  kFailed = 1,        // a device could not be re-enumerated, or the USB devices cannot be read
  kNoPermission = 2,  // not allowed to write the authorisation; nothing was changed
};

struct ReenumerateReport {
  ReenumerateResult result = ReenumerateResult::kDone;
  std::vector<std::string> devices;  // the devices re-enumerated, by sysfs name ("1-1.2")
  std::vector<std::string> skipped;  // "1-1.2 (sdb1 is mounted on /media/card)"
  std::string message;               // one line for the user
};

// `sysRoot` is the sysfs root (its bus/usb/devices lists USB devices and interfaces, its block/
// the block devices); `mountTable` a table in /proc/self/mountinfo form. Windows uses neither.
ReenumerateReport ReenumerateMassStorage(const std::string& sysRoot = kSysRoot,
                                         const std::string& mountTable = kMountTable);

}  // namespace brevan::tools
