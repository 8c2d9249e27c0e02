// Which mount an open file or folder is on.
#pragma once

#include <cstdint>
#include <optional>

namespace brevan::platform::linux_os {

// The kernel's id of the mount holding the open descriptor `fd`; nothing when the kernel does
// not tell. Two folders of one file system seen through a bind mount have the same device
// number but different mount ids, so this, not the device, tells whether a walk crosses into
// something mounted.
std::optional<std::uint64_t> MountIdOf(int fd);

// Whether the open folder `fd` is the root of a mount (a mount point), where the kernel tells.
std::optional<bool> IsMountRoot(int fd);

}  // namespace brevan::platform::linux_os
