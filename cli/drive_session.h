// One drive opened for the length of one command and closed at its end.
#pragma once

#include <string>

#include "cli/cli_context.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"

namespace brevan::cli {

// A device access object logging into a memo of its own, for the length of one command.
struct CommandDevice {
  explicit CommandDevice(std::uint8_t verbose) { device.SetMemoAndFlags(&memo, verbose); }
  CommandDevice(const CommandDevice&) = delete;
  CommandDevice& operator=(const CommandDevice&) = delete;

  platform::LineMemo memo;
  device::MpProcessCtrlSys device;
};

// True when the backend knows the drive; otherwise reports a usage error through the context.
bool CheckDriveName(CliContext& context, const std::string& name);

class DriveSession {
 public:
  // Checks the name, opens the drive and reports a failure through the context.
  DriveSession(CliContext& context, device::MpProcessCtrlSys& device, const std::string& name);
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  bool IsOpen() const { return open_; }
  platform::DriveHandle Handle() const { return handle_; }

 private:
  device::MpProcessCtrlSys& device_;
  platform::DriveHandle handle_ = platform::kEmptyHandle;
  bool open_ = false;
};

}  // namespace brevan::cli
