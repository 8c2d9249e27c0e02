// The card information tab's chosen drive: held open from one choice to the next, and checked
// for a card and its size each time a drive is chosen. Free of any window, so that the tab only
// renders what a check found.
#pragma once

#include <cstdint>
#include <string>

#include "device/drive_session.h"
#include "device/mp_process_ctrl_sys.h"

namespace brevan::device {

enum class CardCheckOutcome {
  kCloseFailed,  // the drive held before could not be closed; it is forgotten, nothing opened
  kOpenFailed,   // the chosen drive did not open
  kNoCapacity,   // it opened, but READ CAPACITY got no answer
  kEmptyReader,  // it answered what a reader without a card answers
  kCard,         // a card, of the size in capacityText
};

struct CardCheck {
  CardCheckOutcome outcome = CardCheckOutcome::kOpenFailed;
  // The last block address read; 0 when none was read, the empty reader's answer as read.
  std::uint32_t lastLba = 0;
  // The size text of lastLba ("8.00 GB"); set for a card only.
  std::string capacityText;
};

class CardInfoDrive {
 public:
  // Opens and closes through `device`, which outlives this object and takes its messages.
  explicit CardInfoDrive(MpProcessCtrlSys& device) : device_(device), session_(device) {}
  ~CardInfoDrive() { Close(); }
  CardInfoDrive(const CardInfoDrive&) = delete;
  CardInfoDrive& operator=(const CardInfoDrive&) = delete;

  // A drive was chosen: closes the drive held so far, opens `drive` and reads its capacity. The
  // drive stays held after any outcome in which it opened, "no card" included.
  CardCheck Choose(const std::string& drive);
  // Lets go of the held drive, if any (a new scan, the window closing). A failing close only
  // logs, and the drive is forgotten all the same.
  void Close();

  // Whether a drive is held open.
  bool Holds() const { return session_.IsOpen(); }
  // The held drive's handle, or the empty slot.
  platform::DriveHandle Handle() const { return session_.Handle(); }

 private:
  MpProcessCtrlSys& device_;
  DriveSession session_;
};

}  // namespace brevan::device
