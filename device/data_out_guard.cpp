/*
 * Decides whether a command may reach a drive. A block that sends data is judged only by the
 * backend's write permission. Any other block is judged by its operation code and needs that
 * permission only when it changes the medium. Each refusal fills the caller's line with what was
 * refused and the backend's reason, and EndDataOut leaves the release to the backend.
 */
#include "device/data_out_guard.h"

#include "device/command_effect.h"
#include "device/scsi_request_of.h"
#include "platform/backend.h"

namespace brevan::device {
namespace {

// `what` names the refused action at the start of the line; on a yes the line is left untouched.
bool Allowed(DriveHandle handle, const std::string& what, std::string* line) {
  std::string why;
  if (platform::CurrentBackend().DataWriteAllowed(handle, &why)) return true;
  if (line) *line = what + " refused: " + why + "; nothing was sent.";
  return false;
}

}  // namespace

bool DataOutAllowed(DriveHandle handle, std::string* line) {
  return Allowed(handle, "Data Out", line);
}

bool CommandAllowed(DriveHandle handle, const std::uint8_t* cdb, platform::DataDirection direction,
                    std::uint32_t length, std::string* line) {
  // A Data Out of length 0 sends no bytes, so it is judged by its operation code like a block
  // without data.
  if (direction == platform::DataDirection::kOut && length > 0) {
    return DataOutAllowed(handle, line);
  }
  const CommandEffect effect = EffectOfCommand(cdb);
  return !effect.changesMedium || Allowed(handle, effect.name, line);
}

bool CommandAllowed(DriveHandle handle, const std::uint8_t* cdb, std::uint8_t direction,
                    std::uint32_t length, std::string* line) {
  return CommandAllowed(handle, cdb, ToDataDirection(direction), length, line);
}

void EndDataOut(DriveHandle handle) {
  platform::CurrentBackend().EndDataWrite(handle);
}

}  // namespace brevan::device
