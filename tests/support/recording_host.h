// A detection host that keeps every result-state call, for tests of the detection steps.
#pragma once

#include <thread>
#include <vector>

#include "detection/detection_host.h"
#include "platform/memo.h"

namespace brevan::testing {

struct RecordingHost : detection::DetectionHost {
  RecordingHost() {
    own.SetMemoAndFlags(&memo, 0);
    memo1 = &memo;
    ownDevice = &own;
    showResultState = [this](detection::ResultState s) {
      states.push_back(s);
      threads.push_back(std::this_thread::get_id());
    };
  }
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  // The last state shown, or `none` when nothing was.
  int LastState(int none = -1) const { return states.empty() ? none : states.back(); }

  platform::LineMemo memo;
  device::MpProcessCtrlSys own;
  std::vector<detection::ResultState> states;
  std::vector<std::thread::id> threads;
};

}  // namespace brevan::testing
