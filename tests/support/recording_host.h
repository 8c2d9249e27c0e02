// A detection host that keeps every result-state call, for tests of the detection steps.
#pragma once

#include <thread>
#include <vector>

#include "detection/detection_host.h"
#include "platform/memo.h"

namespace brevan::testing {

class RecordingHost : public detection::DetectionHost {
 public:
  RecordingHost() { own.SetMemoAndFlags(&memo, 0); }

  std::string EdAutoDev() const override { return edAutoDev; }
  void SetEdAutoDev(const std::string& t) override { edAutoDev = t; }
  std::string EdAutoCap() const override { return edAutoCap; }
  void SetEdAutoCap(const std::string& t) override { edAutoCap = t; }
  std::string NyxEdAutoCap() const override { return nyxEdAutoCap; }
  void SetNyxEdAutoCap(const std::string& t) override { nyxEdAutoCap = t; }
  void SetNyxLbAutoCapCaption(const std::string& c) override { caption = c; }
  std::uint32_t DetectedCapacity() const override { return detectedCapacity; }
  void SetDetectedCapacity(std::uint32_t v) override { detectedCapacity = v; }
  platform::Memo* Memo1() override { return &memo; }
  device::MpProcessCtrlSys& OwnDevice() override { return own; }
  void ShowResultState(detection::ResultState s) override {
    states.push_back(s);
    threads.push_back(std::this_thread::get_id());
  }

  // The last state shown, or `none` when nothing was.
  int LastState(int none = -1) const { return states.empty() ? none : states.back(); }

  std::string edAutoDev, edAutoCap, nyxEdAutoCap, caption;
  std::uint32_t detectedCapacity = 0;
  platform::LineMemo memo;
  device::MpProcessCtrlSys own;
  std::vector<detection::ResultState> states;
  std::vector<std::thread::id> threads;
};

}  // namespace brevan::testing
