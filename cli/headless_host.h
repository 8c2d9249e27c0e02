// The main window's part in detection, without a window: the fields the steps hand to each
// other, a line memo, the own device access object, and the result state as a value.
#pragma once

#include <functional>
#include <string>

#include "detection/detection_host.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"

namespace brevan::cli {

class HeadlessHost : public detection::DetectionHost {
 public:
  // Called with every state change of the (imaginary) result window.
  using StateListener = std::function<void(detection::ResultState state)>;

  HeadlessHost() { ownDevice_.SetMemoAndFlags(&memo_, 0); }
  void SetStateListener(StateListener listener) { listener_ = std::move(listener); }
  detection::ResultState State() const { return state_; }

  std::string EdAutoDev() const override { return edAutoDev_; }
  void SetEdAutoDev(const std::string& text) override { edAutoDev_ = text; }
  std::string EdAutoCap() const override { return edAutoCap_; }
  void SetEdAutoCap(const std::string& text) override { edAutoCap_ = text; }
  std::string NyxEdAutoCap() const override { return nyxEdAutoCap_; }
  void SetNyxEdAutoCap(const std::string& text) override { nyxEdAutoCap_ = text; }
  void SetNyxLbAutoCapCaption(const std::string& caption) override { caption_ = caption; }
  std::uint32_t DetectedCapacity() const override { return detectedCapacity_; }
  void SetDetectedCapacity(std::uint32_t lastLba) override { detectedCapacity_ = lastLba; }
  platform::Memo* Memo1() override { return &memo_; }
  device::MpProcessCtrlSys& OwnDevice() override { return ownDevice_; }

  void ShowResultState(detection::ResultState state) override {
    if (!detection::IsResultState(state) || state == state_) return;
    state_ = state;
    if (listener_) listener_(state);
  }

 private:
  std::string edAutoDev_, edAutoCap_, nyxEdAutoCap_, caption_;
  std::uint32_t detectedCapacity_ = 0;
  platform::LineMemo memo_;
  device::MpProcessCtrlSys ownDevice_;
  detection::ResultState state_ = detection::kResultHidden;  // the window starts hidden
  StateListener listener_;
};

}  // namespace brevan::cli
