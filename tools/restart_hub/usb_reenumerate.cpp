#include "tools/restart_hub/usb_reenumerate.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace brevan::tools {
namespace {

constexpr const char* kMassStorageClass = "08";

// Interfaces are listed as "<device>:<configuration>.<interface>" beside their devices.
std::set<std::string> MassStorageDevices(const std::string& usbDevices) {
  std::set<std::string> devices;
  DIR* dir = ::opendir(usbDevices.c_str());
  if (!dir) return devices;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    const auto colon = name.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    std::ifstream classFile(usbDevices + "/" + name + "/bInterfaceClass");
    std::string interfaceClass;
    if (classFile >> interfaceClass && interfaceClass == kMassStorageClass) {
      devices.insert(name.substr(0, colon));
    }
  }
  ::closedir(dir);
  return devices;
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

}  // namespace

ReenumerateReport ReenumerateMassStorage(const std::string& usbDevices) {
  ReenumerateReport report;
  std::vector<std::string> failed;
  for (const std::string& device : MassStorageDevices(usbDevices)) {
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
    std::string names;
    for (const auto& f : failed) names += (names.empty() ? "" : " ") + f;
    report.message = "restartHub: could not re-enumerate " + names;
  } else {
    report.message = "restartHub: re-enumerated " + std::to_string(report.devices.size()) +
                     " USB mass-storage device(s)";
  }
  return report;
}

}  // namespace brevan::tools
