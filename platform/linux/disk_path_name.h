// A disk named the way users name it: "/dev/sdb", or a link such as "/dev/disk/by-id/usb-...".
#pragma once

#include <string>

namespace brevan::platform::linux_os {

// The kernel name of the whole disk a path leads to, following its links: the path must end at
// an entry directly in `devRoot` that sysfs (`sysRoot`) knows as a SCSI disk. A text without a
// slash is a kernel name already and comes back as it is. Empty, with `why` saying why in a
// few words, for a path that leads nowhere, outside `devRoot`, to a partition (`why` names its
// disk) or to a device of another kind.
std::string DiskNameFromPath(const std::string& given, const std::string& sysRoot,
                             const std::string& devRoot, std::string& why);

}  // namespace brevan::platform::linux_os
