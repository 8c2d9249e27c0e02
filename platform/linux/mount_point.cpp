#include "platform/linux/mount_point.h"

#include <fcntl.h>
#include <sys/stat.h>

// Older C library headers lack the names of these statx bits; the kernel has had them since 5.8.
#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif
#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace brevan::platform::linux_os {
namespace {

std::optional<struct statx> StatxOf(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0) {
    return std::nullopt;
  }
  return sx;
}

}  // namespace

std::optional<std::uint64_t> MountIdOf(int fd) {
  const auto sx = StatxOf(fd);
  if (!sx || (sx->stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
  return sx->stx_mnt_id;
}

std::optional<bool> IsMountRoot(int fd) {
  const auto sx = StatxOf(fd);
  if (!sx || (sx->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0) return std::nullopt;
  return (sx->stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace brevan::platform::linux_os
