/*
 * Wraps MpProcessCtrlSys::OpenDrive and CloseDrive around one slot. Each open attempt owes one
 * close, which Close or the destructor pays unless Release drops it.
 */
#include "device/drive_session.h"

#include "platform/backend.h"

namespace brevan::device {

DriveSession::~DriveSession() {
  if (closeOwed_) Close();
}

bool DriveSession::Open(const std::string& name) {
  return OpenInto(kOpenByName, 0, name);
}

bool DriveSession::OpenPhysical(unsigned number) {
  return OpenInto(kOpenPhysical, number, "");
}

bool DriveSession::OpenInto(int kind, unsigned number, const std::string& name) {
  // Set before the open, so a failed open still gets its close.
  closeOwed_ = true;
  open_ = device_.OpenDrive(kind, number, name, slot_);
  openError_ = open_ ? platform::SystemError{} : platform::CurrentBackend().LastError();
  return open_;
}

bool DriveSession::Close() {
  closeOwed_ = false;
  const bool closed = device_.CloseDrive(slot_);
  // A failed close keeps open_ but still clears the debt, so the destructor does not try again.
  if (closed) open_ = false;
  return closed;
}

void DriveSession::Release() {
  slot_ = platform::kEmptyHandle;
  open_ = false;
  closeOwed_ = false;
}

}  // namespace brevan::device
