#include "cli/command_drive.h"

namespace brevan::cli {

bool CheckDriveName(CliContext& context, const std::string& name) {
  if (context.Backend().HasDrive(name)) return true;
  context.Fail(kExitUsage, "no drive named '" + name + "' (see the list command)");
  return false;
}

bool OpenCommandDrive(CliContext& context, device::DriveSession& session, const std::string& name) {
  if (!CheckDriveName(context, name)) return false;
  if (session.Open(name)) return true;
  context.Fail(kExitDeviceFailed, "cannot open " + context.Backend().DrivePath(name) + ": " +
                                      session.OpenError().text);
  // The failure is reported here; the slot's invalid value is left alone.
  session.Release();
  return false;
}

}  // namespace brevan::cli
