/*
 * Opens one drive by name for the length of a command and closes it on destruction; an unknown
 * name or a failed open is reported through the context, and then nothing is closed.
 */
#include "cli/drive_session.h"

namespace brevan::cli {

bool CheckDriveName(CliContext& context, const std::string& name) {
  if (context.Backend().HasDrive(name)) return true;
  context.Fail(kExitUsage, "no drive named '" + name + "' (see the list command)");
  return false;
}

DriveSession::DriveSession(CliContext& context, device::MpProcessCtrlSys& device,
                           const std::string& name)
    : device_(device) {
  // An unknown name returns here with open_ still false, so the destructor closes nothing.
  if (!CheckDriveName(context, name)) return;
  platform::Backend& backend = context.Backend();
  open_ = device_.OpenDrive(device::kOpenByName, 0, name, handle_);
  if (!open_) {
    handle_ = platform::kEmptyHandle;  // nothing to close
    context.Fail(kExitDeviceFailed,
                 "cannot open " + backend.DrivePath(name) + ": " + backend.LastError().text);
  }
}

DriveSession::~DriveSession() {
  if (open_) device_.CloseDrive(handle_);
}

}  // namespace brevan::cli
