#include "tools/restart_hub/usb_reenumerate.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/linux/disk_in_use.h"

namespace brevan::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMassStorageClass = "08";

// Each mass-storage device with its mass-storage interfaces. Interfaces are listed as
// "<device>:<configuration>.<interface>" beside their devices. False (with `why`) when the
// folder cannot be read.
bool MassStorageDevices(const std::string& usbDevices,
                        std::map<std::string, std::vector<std::string>>& devices,
                        std::string& why) {
  DIR* dir = ::opendir(usbDevices.c_str());
  if (!dir) {
    why = "cannot read " + usbDevices + " (" + std::strerror(errno) + ")";
    return false;
  }
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    const auto colon = name.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    std::ifstream classFile(usbDevices + "/" + name + "/bInterfaceClass");
    std::string interfaceClass;
    if (classFile >> interfaceClass && interfaceClass == kMassStorageClass) {
      devices[name.substr(0, colon)].push_back(name);
    }
  }
  ::closedir(dir);
  return true;
}

// Entries of `folder` whose names start with `prefix` (all when it is empty).
std::vector<fs::path> Entries(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// Why the device cannot be dropped now, or empty: any SCSI disk behind one of its interfaces
// (interface/host*/target*/<h:c:t:l>/block/sdX) that is mounted or in use, in whole or in part.
std::string InUseReason(const std::string& usbDevices, const std::vector<std::string>& interfaces,
                        const std::string& sysRoot, const std::string& mountTable) {
  for (const std::string& interface : interfaces) {
    for (const fs::path& host : Entries(fs::path(usbDevices) / interface, "host")) {
      for (const fs::path& target : Entries(host, "target")) {
        for (const fs::path& unit : Entries(target, "")) {
          for (const fs::path& disk : Entries(unit / "block", "")) {
            std::ifstream devFile(disk / "dev");
            std::string dev;
            unsigned major = 0;
            unsigned minor = 0;
            if (!(devFile >> dev) || std::sscanf(dev.c_str(), "%u:%u", &major, &minor) != 2) {
              return "cannot tell whether " + disk.filename().string() + " is in use";
            }
            std::string why =
                platform::linux_os::DiskInUseReason(sysRoot, mountTable, major, minor);
            if (!why.empty()) return why;
          }
        }
      }
    }
  }
  return {};
}

// 0 on success, else the errno of the failing step.
int WriteAuthorized(const std::string& path, char value) {
  // O_TRUNC as a shell redirection uses it; sysfs ignores it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::write(fd, &value, 1) == 1 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

bool IsPermissionError(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

}  // namespace

ReenumerateReport ReenumerateMassStorage(const std::string& sysRoot,
                                         const std::string& mountTable) {
  ReenumerateReport report;
  const std::string usbDevices = sysRoot + "/bus/usb/devices";
  std::map<std::string, std::vector<std::string>> devices;
  std::string why;
  if (!MassStorageDevices(usbDevices, devices, why)) {
    report.result = ReenumerateResult::kFailed;
    report.message = "restartHub: " + why;
    return report;
  }
  std::vector<std::string> failed;
  for (const auto& [device, interfaces] : devices) {
    if (const std::string inUse = InUseReason(usbDevices, interfaces, sysRoot, mountTable);
        !inUse.empty()) {
      report.skipped.push_back(device + " (" + inUse + ")");
      continue;
    }
    const std::string path = usbDevices + "/" + device + "/authorized";
    const int off = WriteAuthorized(path, '0');
    if (IsPermissionError(off) && report.devices.empty() && failed.empty()) {
      report.result = ReenumerateResult::kNoPermission;
      report.message = "restartHub: no permission to write " + path + " (" + std::strerror(off) +
                       "); run it as root";
      return report;
    }
    // Authorisation is given back even when taking it failed half-way: a device must never be
    // left switched off by us.
    const int on = WriteAuthorized(path, '1');
    if (off != 0 || on != 0) {
      failed.push_back(device);
    } else {
      report.devices.push_back(device);
    }
  }
  if (!failed.empty()) {
    report.result = ReenumerateResult::kFailed;
    report.message = "restartHub: could not re-enumerate " + Joined(failed, " ");
  } else {
    report.message = "restartHub: re-enumerated " + std::to_string(report.devices.size()) +
                     " USB mass-storage device(s)";
  }
  if (!report.skipped.empty()) {
    report.message += "; left alone, in use: " + Joined(report.skipped, ", ");
  }
  return report;
}

}  // namespace brevan::tools
