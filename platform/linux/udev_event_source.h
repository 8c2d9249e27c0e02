// Block-device arrivals and removals from udev, or straight from the kernel where no udev
// daemon runs (a bare initramfs).
#pragma once

#include <memory>

#include "platform/device_event_source.h"

namespace brevan::platform::linux_os {

// Null when no monitor can be set up (then the cycle still finds cards by scanning).
std::unique_ptr<DeviceEventSource> OpenUdevEventSource();

// What one uevent of the block subsystem means for the detection cycle.
struct BlockUevent {
  std::string action;        // "add", "remove", "change"
  std::string devtype;       // "disk" or "partition"
  std::string diskName;      // the whole disk ("sdb" for sdb1)
  bool removable = false;    // the whole disk's removable attribute (unknown after removal)
  bool mediaChange = false;  // DISK_MEDIA_CHANGE=1 on a change event
  bool hasMedia = false;     // the disk's size is not 0
};
// Arrival of a removable disk or one of its partitions, or a card put into a reader, is a
// volume arrival; the removal of a SCSI disk or partition a volume removal.
DeviceEvent TranslateBlockUevent(const BlockUevent& uevent);

}  // namespace brevan::platform::linux_os
