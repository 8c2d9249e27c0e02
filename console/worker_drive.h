// The console worker's drive: opened once when the worker starts, closed when it ends, through
// a drive session of the device layer.
#pragma once

#include <string>

#include "device/drive_session.h"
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
  explicit WorkerDrive(device::MpProcessCtrlSys& device) : session_(device) {}
  ~WorkerDrive() { Close(); }
  WorkerDrive(const WorkerDrive&) = delete;
  WorkerDrive& operator=(const WorkerDrive&) = delete;

  // Opens the target with the device object (its messages go to the device's memo).
  bool Open(const DriveTarget& target);
  // Closes an open drive; after a failed open there is nothing to close.
  void Close();
  bool IsOpen() const { return open_; }
  device::DriveHandle Handle() const { return session_.Handle(); }

 private:
  device::DriveSession session_;
  // Whether the worker holds its drive: cleared by a close even when the close failed, since the
  // worker is done with the drive either way.
  bool open_ = false;
};

}  // namespace brevan::console
