#include "device/data_out_guard.h"

#include "platform/backend.h"

namespace brevan::device {

bool DataOutAllowed(DriveHandle handle, std::string* line) {
  std::string why;
  if (platform::CurrentBackend().DataWriteAllowed(handle, &why)) return true;
  if (line) *line = "Data Out refused: " + why + "; nothing was sent.";
  return false;
}

}  // namespace brevan::device
