// A drive handle slot and the drive opened into it, closed when the session ends. The one owner
// of a drive handle: nothing outside the device layer opens or closes one by hand.
#pragma once

#include <string>

#include "device/mp_process_ctrl_sys.h"
#include "platform/system_error.h"

namespace brevan::device {

// The slot keeps the device layer's meaning: empty (0) until an open, the handle after a
// successful one, the invalid value after a failed one. Every open attempt is followed by one
// close of whatever the slot then holds: by Close, or else when the session ends. Closing the
// invalid value fails and only logs "Close Drive fail.", as with any slot.
class DriveSession {
 public:
  // Messages go through the device object, which must outlive the session.
  explicit DriveSession(MpProcessCtrlSys& device) : device_(device) {}
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  // Opens the drive of that name into the slot. False when it did not open; OpenError() then
  // says why.
  bool Open(const std::string& name);
  // Opens physical drive `number` (counting from 1; 0 is refused without asking the system)
  // into the slot, with Open's results and rules.
  bool OpenPhysical(unsigned number);
  // Closes what the slot holds; the result and the messages are CloseDrive's.
  bool Close();
  // Empties the slot without closing it, for a caller that has settled the slot otherwise
  // (nothing was opened, or the handle cannot be closed).
  void Release();

  // Whether the last open succeeded and its handle has not been closed or released since.
  bool IsOpen() const { return open_; }
  // The slot: kEmptyHandle, an open handle, or kInvalidHandle after a failed open.
  platform::DriveHandle Handle() const { return slot_; }
  // The system error of the last failed open, taken at once: a later close of the invalid
  // value sets an error of its own.
  const platform::SystemError& OpenError() const { return openError_; }

 private:
  bool OpenInto(int kind, unsigned number, const std::string& name);

  MpProcessCtrlSys& device_;
  platform::DriveHandle slot_ = platform::kEmptyHandle;
  bool open_ = false;
  bool closeOwed_ = false;  // an open was tried and nothing has closed the slot since
  platform::SystemError openError_;
};

}  // namespace brevan::device
