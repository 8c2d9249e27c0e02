// Whether a disk may receive data: it must be removable, and neither it nor any of its partitions
// may hold a mounted file system or sit under another block device (device-mapper, RAID), whose
// own file system would then live on this disk. Read from sysfs and a mount table; both roots
// are parameters so tests can hand in fixtures.
#pragma once

#include <string>

namespace brevan::platform::linux_os {

inline constexpr char kSelfMountInfo[] = "/proc/self/mountinfo";

// Empty when data may go to the disk that holds block device major:minor (the disk itself or one
// of its partitions); otherwise why not, in a few words. Anything that cannot be read counts
// against writing.
std::string DataWriteRefusal(const std::string& sysRoot, const std::string& mountInfoPath,
                             unsigned major, unsigned minor);

// Empty when neither the disk that holds block device major:minor nor any of its partitions holds
// a mounted file system or sits under another block device; otherwise why, in a few words.
// Removable or not does not matter here. Anything that cannot be read counts as in use.
std::string DiskInUseReason(const std::string& sysRoot, const std::string& mountInfoPath,
                            unsigned major, unsigned minor);

}  // namespace brevan::platform::linux_os
