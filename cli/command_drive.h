// The device object and the drive one command of the headless front end works on.
#pragma once

#include <string>

#include "cli/cli_context.h"
#include "device/drive_session.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"

namespace brevan::cli {

// What a DRIVE argument takes, in every command's help.
inline constexpr char kDriveHelp[] = "drive: sdb, /dev/sdb, /dev/disk/by-id/..., or sim0";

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

// Checks the name and opens the drive into the session; a drive that is unknown or does not
// open is reported through the context, and the session then holds nothing to close.
bool OpenCommandDrive(CliContext& context, device::DriveSession& session, const std::string& name);

}  // namespace brevan::cli
