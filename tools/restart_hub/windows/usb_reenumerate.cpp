// Windows: the configuration manager re-enumerates the USB device above each USB mass-storage
// device (the card reader), which makes the system look at what the reader holds again. A
// reader's disks stay where they are while it does, so a reader in use is not pulled away.
#include "tools/restart_hub/usb_reenumerate.h"

// clang-format off
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
// clang-format on

#include <set>

namespace brevan::tools {
namespace {

std::string DeviceId(DEVINST device) {
  char id[MAX_DEVICE_ID_LEN + 1] = {};
  if (::CM_Get_Device_IDA(device, id, sizeof id - 1, 0) != CR_SUCCESS) return "?";
  return id;
}

}  // namespace

ReenumerateReport ReenumerateMassStorage(const std::string&, const std::string&) {
  ReenumerateReport report;
  // Every present device the USB storage driver enumerated.
  const HDEVINFO list =
      ::SetupDiGetClassDevsA(nullptr, "USBSTOR", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (list == INVALID_HANDLE_VALUE) {
    // No device of that enumerator at all is no failure: there is nothing to do.
    report.message = "restartHub: re-enumerated 0 USB mass-storage device(s)";
    return report;
  }
  std::set<DEVINST> readers;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(list, i, &info); ++i) {
    DEVINST parent = 0;
    if (::CM_Get_Parent(&parent, info.DevInst, 0) == CR_SUCCESS) readers.insert(parent);
  }
  ::SetupDiDestroyDeviceInfoList(list);
  std::vector<std::string> failed;
  for (const DEVINST reader : readers) {
    const CONFIGRET result = ::CM_Reenumerate_DevNode(reader, CM_REENUMERATE_SYNCHRONOUS);
    if (result == CR_ACCESS_DENIED && report.devices.empty() && failed.empty()) {
      report.result = ReenumerateResult::kNoPermission;
      report.message =
          "restartHub: no permission to re-enumerate USB devices; run it as an administrator";
      return report;
    }
    if (result == CR_SUCCESS) {
      report.devices.push_back(DeviceId(reader));
    } else {
      failed.push_back(DeviceId(reader));
    }
  }
  if (!failed.empty()) {
    report.result = ReenumerateResult::kFailed;
    std::string names;
    for (const auto& id : failed) names += (names.empty() ? "" : " ") + id;
    report.message = "restartHub: could not re-enumerate " + names;
  } else {
    report.message = "restartHub: re-enumerated " + std::to_string(report.devices.size()) +
                     " USB mass-storage device(s)";
  }
  return report;
}

}  // namespace brevan::tools
