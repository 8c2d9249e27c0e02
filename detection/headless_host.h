// The main window's part in detection, without a window: the detection fields, a line memo, the
// own device access object, and the result state as a value. The headless front end has one, and
// so has every drive that is identified on a thread of its own. A detection cycle over these
// fields reports the states to its listeners instead (see DetectionCycle); State() then stays as
// it was.
#pragma once

#include "detection/detection_host.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"

namespace brevan::detection {

class HeadlessHost {
 public:
  HeadlessHost() {
    ownDevice_.SetMemoAndFlags(&memo_, 0);
    fields.memo1 = &memo_;
    fields.ownDevice = &ownDevice_;
    fields.showResultState = [this](ResultState state) {
      if (!IsResultState(state) || state == state_) return;
      state_ = state;
    };
  }
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  ResultState State() const { return state_; }

  DetectionHost fields;

 private:
  platform::LineMemo memo_;
  device::MpProcessCtrlSys ownDevice_;
  ResultState state_ = kResultHidden;  // the window starts hidden
};

}  // namespace brevan::detection
