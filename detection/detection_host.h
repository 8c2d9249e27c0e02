// The main window as the detection steps see it: the fields they hand from step to step, its log
// memo, its own device access object, and the two ways a front end learns what happened: the
// result window's state and "the fields changed, show them". Every use is on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "detection/result_state.h"
#include "device/mp_process_ctrl_sys.h"
#include "device/query_helper.h"
#include "platform/memo.h"

namespace brevan::detection {

struct DetectionHost {
  // `EdAutoDev`: the current drive, handed from step to step exactly as it was set (a window
  // may show it otherwise; the next step reads this).
  std::string edAutoDev;
  // `EdAutoCap`: capacity text or "No Media" beside the drive field.
  std::string edAutoCap;
  // `nyxEdAutoCap` and the caption of `nyxLbAutoCap` on the card page.
  std::string nyxEdAutoCap;
  std::string nyxLbAutoCapCaption;
  // `detectedCapacity`: last block number of the current drive, 0 when not read.
  std::uint32_t detectedCapacity = 0;
  // The drive a cycle of its own looks after; empty: the scan takes any removable drive.
  std::string scanDrive;

  // The log memo `Memo1`; null: the lines go to the trace only.
  platform::Memo* memo1 = nullptr;
  // The main window's own device access object, used for the reader identity query.
  device::MpProcessCtrlSys* ownDevice = nullptr;
  // Sends that query when the system refuses it to this program for lack of a privilege.
  device::QueryHelper queryHelper;

  // Switches the result window; any value other than 0, 1, 2, 3 and 255 changes nothing.
  std::function<void(ResultState)> showResultState;
  // Called once a step has run, so a window shows the fields as they now are.
  std::function<void()> showFields;

  void ShowResultState(ResultState state) const {
    if (showResultState) showResultState(state);
  }
  void ShowFields() const {
    if (showFields) showFields();
  }
};

}  // namespace brevan::detection
