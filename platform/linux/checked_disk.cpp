/*
 * Checks a user-given disk name against sysfs, then opens its node and checks the descriptor as
 * well. CheckRemovableDisk accepts only the plain name of a listed removable SCSI disk and yields
 * the device number sysfs gives for it. CheckedDisk::Open opens the node without following a link
 * and has IsBlockDevice compare the descriptor's fstat with that number, so both views must agree
 * before the descriptor is kept.
 */
#include "platform/linux/checked_disk.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/sg_outcome.h"
#include "platform/linux/standard_streams.h"

namespace brevan::platform::linux_os {

bool CheckRemovableDisk(const std::string& name, const std::string& sysRoot, DeviceNumber& number,
                        std::string& why) {
  // Tested first, so nothing later builds a sysfs path from a name that could hold slashes or
  // dots.
  if (!IsPlainDiskName(name)) {
    why = "not a kernel disk name (lower-case letters and digits only, such as sdb)";
    return false;
  }
  bool found = false;
  for (const BlockDisk& disk : ListScsiDisks(sysRoot)) {
    if (disk.name != name) continue;
    if (!disk.removable) {
      why = "not a removable disk";
      return false;
    }
    found = true;
  }
  if (!found) {
    why = "no SCSI disk of that name";
    return false;
  }
  const auto fromSysfs = DiskDeviceNumber(name, sysRoot);
  if (!fromSysfs) {
    why = "the system gives no device number for it";
    return false;
  }
  number = *fromSysfs;
  return true;
}

bool IsBlockDevice(const struct stat& node, DeviceNumber number, std::string& why) {
  if (!S_ISBLK(node.st_mode)) {
    why = "the node is not a block device";
    return false;
  }
  // Compared on the opened descriptor's st_rdev: a node 8:16 where sysfs said 8:32 leaves why as
  // "the node is block device 8:16, not the disk's 8:32".
  if (major(node.st_rdev) != number.major || minor(node.st_rdev) != number.minor) {
    why = "the node is block device " + std::to_string(major(node.st_rdev)) + ":" +
          std::to_string(minor(node.st_rdev)) + ", not the disk's " + std::to_string(number.major) +
          ":" + std::to_string(number.minor);
    return false;
  }
  return true;
}

CheckedDisk::~CheckedDisk() {
  if (fd_ >= 0) ::close(fd_);
}

DiskOpen CheckedDisk::Open(const std::string& name, const std::string& sysRoot,
                           const std::string& devRoot, std::string& why) {
  DeviceNumber number;
  if (!CheckRemovableDisk(name, sysRoot, number, why)) return DiskOpen::kRefused;
  const std::string path = devRoot + "/" + name;
  // Never behind a standard stream's number, where the reply printed would be written to it.
  const int fd = KeepOffStandardStreams(
      ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
  if (fd < 0) {
    const int err = errno;
    // O_NOFOLLOW makes a final symbolic link fail with ELOOP, and opening a folder read-write
    // fails with EISDIR; both mean the wrong kind of node, so the result is kRefused rather than
    // kFailed.
    if (err == ELOOP || err == EISDIR) {
      why = path + (err == ELOOP ? " is a symbolic link" : " is a folder");
      return DiskOpen::kRefused;
    }
    why = "cannot open " + path + ": " + ErrnoError(err, true).text;
    return DiskOpen::kFailed;
  }
  struct stat node {};
  if (::fstat(fd, &node) != 0) {
    why = "cannot look at " + path + ": " + std::strerror(errno);
    ::close(fd);
    return DiskOpen::kFailed;
  }
  if (!IsBlockDevice(node, number, why)) {
    why = path + ": " + why;
    ::close(fd);
    return DiskOpen::kRefused;
  }
  // Replaced only after every check has passed, so a refused or failed Open leaves any descriptor
  // already held in place.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return DiskOpen::kOpen;
}

}  // namespace brevan::platform::linux_os
