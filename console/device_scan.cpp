/*
 * Builds the console's device list by trying each candidate with its own device object. Each
 * attempt's session lives in an inner block, so it is closed before the pause and the next try.
 * PauseWithEvents(0) between tries keeps the main loop serviced across as many as 127 probes.
 * PhysicalDriveOf reads back the number that the physical-drive items carry.
 */
#include "console/device_scan.h"

#include <cctype>

#include "device/drive_session.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/main_loop.h"

namespace brevan::console {

std::vector<std::string> ScanDevices(bool normalReader, platform::Memo* memo) {
  if (memo) memo->Clear();
  device::MpProcessCtrlSys device;
  device.SetMemoAndFlags(memo, 0);
  std::vector<std::string> items;
  if (normalReader) {
    std::vector<std::string> drives;
    device.ListRemovableDrives(drives);
    for (const std::string& name : drives) {
      {
        // Closed at the end of the block whatever the open gave.
        device::DriveSession session(device);
        if (session.Open(name)) items.push_back(name);
      }
      platform::PauseWithEvents(0);
    }
    return items;
  }
  for (unsigned n = kFirstPhysicalDrive; n <= kLastPhysicalDrive; ++n) {
    {
      device::DriveSession session(device);
      std::string identity;
      if (session.OpenPhysical(n) && device.InquiryIdentity(session.Handle(), identity) &&
          identity != "NULL") {
        items.push_back(identity + "<=>" + "PY" + std::to_string(n));
      }
    }
    platform::PauseWithEvents(0);
  }
  return items;
}

std::optional<unsigned> PhysicalDriveOf(const std::string& item) {
  // For "2302<=>PY3" the digits are "3", giving 3. A model name holding a 'Y' leaves non-digits
  // after it, which gives nothing.
  const auto y = item.find('Y');
  if (y == std::string::npos) return std::nullopt;
  const std::string digits = item.substr(y + 1);
  // Nine digits at most keeps the number within 999999999, which fits a 32-bit unsigned.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  unsigned number = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number;
}

}  // namespace brevan::console
