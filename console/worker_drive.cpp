#include "console/worker_drive.h"

namespace brevan::console {

bool WorkerDrive::Open(const DriveTarget& target) {
  Close();
  open_ = target.byName ? session_.Open(target.name) : session_.OpenPhysical(target.number);
  // A failed open leaves the invalid handle in the slot: the drive stays closed, and the worker
  // ends without closing it.
  if (!open_) session_.Release();
  return open_;
}

void WorkerDrive::Close() {
  if (!open_) return;
  session_.Close();
  open_ = false;
}

}  // namespace brevan::console
