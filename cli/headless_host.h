// The main window's part in detection, without a window: the detection fields, a line memo, the
// own device access object, and the result state as a value.
#pragma once

#include <functional>

#include "detection/detection_host.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"

namespace brevan::cli {

class HeadlessHost {
 public:
  // Called with every state change of the (imaginary) result window.
  using StateListener = std::function<void(detection::ResultState state)>;

  HeadlessHost() {
    ownDevice_.SetMemoAndFlags(&memo_, 0);
    fields.memo1 = &memo_;
    fields.ownDevice = &ownDevice_;
    fields.showResultState = [this](detection::ResultState state) {
      if (!detection::IsResultState(state) || state == state_) return;
      state_ = state;
      if (listener_) listener_(state);
    };
  }
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void SetStateListener(StateListener listener) { listener_ = std::move(listener); }
  detection::ResultState State() const { return state_; }

  detection::DetectionHost fields;

 private:
  platform::LineMemo memo_;
  device::MpProcessCtrlSys ownDevice_;
  detection::ResultState state_ = detection::kResultHidden;  // the window starts hidden
  StateListener listener_;
};

}  // namespace brevan::cli
