#include "platform/linux/linux_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/block_devices.h"
#include "platform/linux/disk_path_name.h"
#include "platform/linux/sg_io.h"
#include "platform/linux/sg_outcome.h"
#include "platform/linux/standard_streams.h"
#include "platform/trace.h"

namespace brevan::platform::linux_os {
namespace {

thread_local SystemError lastError;

// Handles are file descriptors plus one, so that descriptor 0 never looks like an empty slot.
int ToFd(DriveHandle handle) {
  return static_cast<int>(handle - 1);
}
DriveHandle ToHandle(int fd) {
  return static_cast<DriveHandle>(fd) + 1;
}

}  // namespace

LinuxBackend::LinuxBackend(std::string sysRoot, std::string devRoot, std::string mountInfo)
    : sysRoot_(std::move(sysRoot)),
      devRoot_(std::move(devRoot)),
      mountInfo_(std::move(mountInfo)) {}

LinuxBackend::~LinuxBackend() {
  // Handles belong to their callers' slots; one still open here was leaked by a caller.
  for (const auto& [handle, fd] : held_) ::close(fd);
  for (const auto& [handle, path] : open_) ::close(ToFd(handle));
}

std::vector<std::string> LinuxBackend::ListRemovableDrives() {
  std::vector<std::string> names;
  for (const BlockDisk& disk : ListScsiDisks(sysRoot_)) {
    if (disk.removable) names.push_back(disk.name);
  }
  return names;
}

// Only SCSI disks: a command block sent to a loop, zram or virtio disk means nothing, and opening
// a system disk of another kind read-write for it would be a risk for nothing.
bool LinuxBackend::HasDrive(const std::string& name) const {
  return IsScsiDisk(name, sysRoot_);
}

std::string LinuxBackend::DriveNameFor(const std::string& given, std::string& why) const {
  return DiskNameFromPath(given, sysRoot_, devRoot_, why);
}

std::string LinuxBackend::DrivePath(const std::string& name) const {
  return devRoot_ + "/" + name;
}

std::string LinuxBackend::PhysicalDrivePath(unsigned number) const {
  // Counting from 0 in kernel order: sda, the disk the system most likely runs from, is
  // physical drive 0, which the device layer refuses to open by number.
  const std::vector<BlockDisk> disks = ListScsiDisks(sysRoot_);
  if (number >= disks.size()) {
    // No such disk: a path that cannot open, so the failure reads like any other.
    return devRoot_ + "/physical-drive-" + std::to_string(number);
  }
  return DrivePath(disks[number].name);
}

DriveHandle LinuxBackend::Open(const std::string& path) {
  // O_NONBLOCK: a reader without a card must still open, so it can be asked about itself.
  // Never behind a standard stream's number, where whatever is printed would be written to it.
  const int fd = KeepOffStandardStreams(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0) {
    lastError = ErrnoError(errno, true);
    return kInvalidHandle;
  }
  const DriveHandle handle = ToHandle(fd);
  std::lock_guard lock(mutex_);
  open_[handle] = path;
  return handle;
}

bool LinuxBackend::Close(DriveHandle handle) {
  EndDataWrite(handle);
  {
    std::lock_guard lock(mutex_);
    if (open_.erase(handle) == 0) {
      lastError = ErrnoError(EBADF, false);
      return false;
    }
  }
  if (::close(ToFd(handle)) != 0) {
    lastError = ErrnoError(errno, false);
    return false;
  }
  return true;
}

void LinuxBackend::Dismount(DriveHandle handle) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    // Every open asks, once a second while a card is watched: say it once per drive.
    if (!dismountTraced_.insert(it->second).second) return;
    path = it->second;
  }
  SendTrace("Dismount skipped: " + path +
            " is used through SG_IO, which bypasses the page cache; nothing is unmounted");
}

ScsiOutcome LinuxBackend::Execute(const ScsiRequest& request) {
  {
    std::lock_guard lock(mutex_);
    if (!open_.count(request.handle)) {
      ScsiOutcome out;
      out.error = ErrnoError(EBADF, false);
      return out;
    }
  }
  return SendSgIo(ToFd(request.handle), request);
}

bool LinuxBackend::DataWriteAllowed(DriveHandle handle, std::string* why) {
  std::string refusal;
  {
    std::lock_guard lock(mutex_);
    if (!open_.count(handle)) refusal = "the drive is not open";
    // Already held for a job: every block of it is asked about, and nothing can have been
    // mounted or taken since the hold was granted, since the kernel refuses that to others.
    if (refusal.empty() && held_.count(handle)) {
      if (why) why->clear();
      return true;
    }
  }
  // The device behind the descriptor the data would go through, not whatever a name points at.
  struct stat st {};
  if (refusal.empty() && ::fstat(ToFd(handle), &st) != 0) refusal = "the drive cannot be examined";
  if (refusal.empty() && !S_ISBLK(st.st_mode)) refusal = "the drive is not a block device";
  if (refusal.empty()) {
    refusal = DataWriteRefusal(sysRoot_, mountInfo_, major(st.st_rdev), minor(st.st_rdev));
  }
  if (refusal.empty()) refusal = HoldExclusively(handle, st.st_rdev);
  if (why) *why = refusal;
  return refusal.empty();
}

std::string LinuxBackend::HoldExclusively(DriveHandle handle, dev_t device) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    if (held_.count(handle)) return {};
    const auto it = open_.find(handle);
    if (it == open_.end()) return "the drive is not open";
    path = it->second;
  }
  // The very device behind the handle's descriptor, not whatever its name points at now.
  // O_EXCL without O_CREAT on a block device claims it: the kernel answers EBUSY while the disk
  // or a partition of it is mounted (in any mount namespace), active swap, or part of a
  // device-mapper or RAID device, and refuses all of those to others until it is closed. The
  // whole disk is enough: while it is held no partition of it can be claimed either, and each
  // exclusive open is a holder of its own, so holding the partitions beside it would fail.
  // Read-only: the descriptor never carries data, whatever number it gets.
  const std::string self = "/proc/self/fd/" + std::to_string(ToFd(handle));
  const int fd = ::open(self.c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == EBUSY) {
      return path +
             " is in use by the system (mounted, perhaps in another mount namespace, "
             "active swap, or held by another program)";
    }
    return path + " cannot be held for writing: " + ErrnoError(err, false).text;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device) {
    ::close(fd);
    return path + " changed while it was being held";
  }
  std::lock_guard lock(mutex_);
  held_[handle] = fd;
  return {};
}

void LinuxBackend::EndDataWrite(DriveHandle handle) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    auto it = held_.find(handle);
    if (it == held_.end()) return;
    fd = it->second;
    held_.erase(it);
  }
  ::close(fd);
}

SystemError LinuxBackend::LastError() const {
  return lastError;
}

}  // namespace brevan::platform::linux_os
