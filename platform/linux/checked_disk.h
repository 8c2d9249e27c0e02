// A removable SCSI disk named by a user, opened only after the name and then the opened node
// have been checked: what the vendor query helper sends to, and nothing else.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/linux/block_devices.h"

namespace brevan::platform::linux_os {

// Whether `name` is the plain kernel name of a removable SCSI disk under <sysRoot>/block, with
// the device number sysfs gives for it in `number`. `why` says what it is not otherwise.
bool CheckRemovableDisk(const std::string& name, const std::string& sysRoot, DeviceNumber& number,
                        std::string& why);

// Whether an opened node, as fstat describes it, is the block device with that number.
bool IsBlockDevice(const struct stat& node, DeviceNumber number, std::string& why);

enum class DiskOpen {
  kOpen,     // open, and the node is the disk sysfs names
  kRefused,  // not a removable SCSI disk, or the node is another file: nothing was sent
  kFailed,   // the node could not be opened (permissions, no such node, the disk went away)
};

// Owns the descriptor of one checked disk.
class CheckedDisk {
 public:
  CheckedDisk() = default;
  ~CheckedDisk();
  CheckedDisk(const CheckedDisk&) = delete;
  CheckedDisk& operator=(const CheckedDisk&) = delete;

  // Checks `name` against sysfs, opens <devRoot>/<name> read-write and non-blocking (a reader
  // without a card still opens) with the caller's own file permissions and without following a
  // link, then checks on the descriptor that it is that disk's block device, so a node swapped
  // after the check is refused. `why` says what went wrong unless the result is kOpen.
  DiskOpen Open(const std::string& name, const std::string& sysRoot, const std::string& devRoot,
                std::string& why);

  // The open descriptor, or -1.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace brevan::platform::linux_os
