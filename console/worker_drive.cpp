#include "console/worker_drive.h"

namespace brevan::console {

bool WorkerDrive::Open(const DriveTarget& target) {
  Close();
  open_ = target.byName ? device_.OpenDrive(device::kOpenByName, 0, target.name, slot_)
                        : device_.OpenDrive(device::kOpenPhysical, target.number, "", slot_);
  // A failed open leaves the invalid handle in the slot: the drive stays closed.
  if (!open_) slot_ = platform::kEmptyHandle;
  return open_;
}

void WorkerDrive::Close() {
  if (!open_) return;
  device_.CloseDrive(slot_);
  open_ = false;
}

}  // namespace brevan::console
