#include "platform/windows/windows_backend.h"

#include <windows.h>
#include <winioctl.h>

#include "platform/trace.h"
#include "platform/windows/pass_through.h"
#include "platform/windows/windows_error.h"

namespace brevan::platform::windows_os {
namespace {

thread_local SystemError lastError;

void* AsDevice(DriveHandle handle) {
  return reinterpret_cast<void*>(handle);
}

}  // namespace

WindowsBackend::WindowsBackend(DeviceControl& control, DriveLetters& drives)
    : control_(control), drives_(drives) {}

WindowsBackend::~WindowsBackend() {
  // Handles belong to their callers' slots; one still open here was leaked by a caller.
  for (const auto& [handle, drive] : open_) {
    std::uint32_t error = 0;
    drives_.Close(handle, error);
  }
}

std::vector<std::string> WindowsBackend::ListRemovableDrives() {
  std::vector<std::string> names;
  const std::uint32_t present = drives_.Present();
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + i);
    if ((present >> i) & 1u && drives_.IsRemovable(letter)) names.emplace_back(1, letter);
  }
  return names;
}

bool WindowsBackend::HasDrive(const std::string& name) const {
  const char letter = VolumeLetter(VolumePath(name));
  return letter != 0 && name.size() <= 2 && (name.size() == 1 || name[1] == ':') &&
         ((drives_.Present() >> (letter - 'A')) & 1u);
}

std::string WindowsBackend::DrivePath(const std::string& name) const {
  return VolumePath(name);
}

std::string WindowsBackend::PhysicalDrivePath(unsigned number) const {
  return "\\\\.\\PhysicalDrive" + std::to_string(number);
}

DriveHandle WindowsBackend::Open(const std::string& path) {
  std::uint32_t error = 0;
  const DriveHandle handle = drives_.Open(path, error);
  if (handle == kInvalidHandle || handle == kEmptyHandle) {
    lastError = WindowsError(error);
    return kInvalidHandle;
  }
  std::lock_guard lock(mutex_);
  open_[handle] = OpenDrive{path, false};
  return handle;
}

bool WindowsBackend::Close(DriveHandle handle) {
  {
    // A handle this backend did not open is never closed: it may be anyone's.
    std::lock_guard lock(mutex_);
    if (open_.erase(handle) == 0) {
      lastError = WindowsError(kErrorInvalidHandle);
      return false;
    }
  }
  std::uint32_t error = 0;
  if (!drives_.Close(handle, error)) {
    lastError = WindowsError(error);
    return false;
  }
  return true;
}

void WindowsBackend::Dismount(DriveHandle handle) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    path = it->second.path;
  }
  if (VolumeLetter(path) == 0) {
    SendTrace("Dismount skipped: " + path + " is not a volume");
    return;
  }
  std::uint32_t returned = 0;
  std::uint32_t error = 0;
  if (!control_.Call(AsDevice(handle), FSCTL_LOCK_VOLUME, nullptr, 0, returned, error)) {
    SendTrace("Dismount skipped: " + path +
              " could not be locked (files are open on it): " + WindowsError(error).text);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it != open_.end()) it->second.locked = true;
  }
  if (!control_.Call(AsDevice(handle), FSCTL_DISMOUNT_VOLUME, nullptr, 0, returned, error)) {
    SendTrace("Dismount failed: " + path +
              " is locked but stays mounted: " + WindowsError(error).text);
    return;
  }
  SendTrace("Dismounted: " + path + " after its lock was granted");
}

ScsiOutcome WindowsBackend::Execute(const ScsiRequest& request) {
  {
    std::lock_guard lock(mutex_);
    if (!open_.count(request.handle)) {
      ScsiOutcome out;
      out.error = WindowsError(kErrorInvalidHandle);
      return out;
    }
  }
  return SendPassThrough(control_, AsDevice(request.handle), request);
}

bool WindowsBackend::DataWriteAllowed(DriveHandle handle, std::string* why) {
  std::string refusal;
  OpenDrive drive;
  {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) {
      refusal = "the drive is not open";
    } else {
      drive = it->second;
    }
  }
  const char letter = VolumeLetter(drive.path);
  if (refusal.empty() && letter == 0) {
    refusal = drive.path + " is not a drive letter; data goes only to a removable drive";
  }
  if (refusal.empty() && !drives_.IsRemovable(letter)) {
    refusal = std::string(1, letter) + ": is not a removable drive";
  }
  if (refusal.empty() && !drive.locked) {
    refusal = std::string(1, letter) + ": is in use (its volume could not be locked)";
  }
  if (why) *why = refusal;
  return refusal.empty();
}

SystemError WindowsBackend::LastError() const {
  return lastError;
}

}  // namespace brevan::platform::windows_os
