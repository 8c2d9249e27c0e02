// The console worker's drive: opened once when the worker starts, closed when it ends. The one
// place the console opens and closes a drive for its jobs, so a drive session object of the
// device layer can take its place.
#pragma once

#include <string>

#include "device/mp_process_ctrl_sys.h"

namespace brevan::console {

// How the worker finds its device: by drive name ("Normal Reader") or by physical number.
struct DriveTarget {
  bool byName = true;
  std::string name;     // "sdb", "sim0"
  unsigned number = 1;  // physical drive, counting from 1
};

class WorkerDrive {
 public:
  explicit WorkerDrive(device::MpProcessCtrlSys& device) : device_(device) {}
  ~WorkerDrive() { Close(); }
  WorkerDrive(const WorkerDrive&) = delete;
  WorkerDrive& operator=(const WorkerDrive&) = delete;

  // Opens the target with the device object (its messages go to the device's memo).
  bool Open(const DriveTarget& target);
  // Closes an open drive; after a failed open there is nothing to close.
  void Close();
  bool IsOpen() const { return open_; }
  device::DriveHandle Handle() const { return slot_; }

 private:
  device::MpProcessCtrlSys& device_;
  device::DriveHandle slot_ = platform::kEmptyHandle;
  bool open_ = false;
};

}  // namespace brevan::console
