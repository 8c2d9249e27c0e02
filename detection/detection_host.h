// The main window as the detection steps see it: the fields they read and write, its log memo,
// its own device access object and the switch of the result window. The desktop main window
// and the headless front end each implement it. Every call happens on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "detection/result_state.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"

namespace brevan::detection {

class DetectionHost {
 public:
  virtual ~DetectionHost() = default;

  // `EdAutoDev`: the current drive, handed from step to step. Whatever a window shows, the
  // text read back is the name as it was set.
  virtual std::string EdAutoDev() const = 0;
  virtual void SetEdAutoDev(const std::string& text) = 0;
  // `EdAutoCap`: capacity text or "No Media" beside the drive field.
  virtual std::string EdAutoCap() const = 0;
  virtual void SetEdAutoCap(const std::string& text) = 0;
  // `nyxEdAutoCap` and the caption of `nyxLbAutoCap` on the card page.
  virtual std::string NyxEdAutoCap() const = 0;
  virtual void SetNyxEdAutoCap(const std::string& text) = 0;
  virtual void SetNyxLbAutoCapCaption(const std::string& caption) = 0;
  // `detectedCapacity`: last block number of the current drive, 0 when not read.
  virtual std::uint32_t DetectedCapacity() const = 0;
  virtual void SetDetectedCapacity(std::uint32_t lastLba) = 0;

  // The log memo `Memo1` (may be null).
  virtual platform::Memo* Memo1() = 0;
  // The main window's own device access object, used for the reader identity query.
  virtual device::MpProcessCtrlSys& OwnDevice() = 0;

  // Switches the result window; any value other than 0, 1, 2, 3 and 255 changes nothing.
  virtual void ShowResultState(ResultState state) = 0;
};

}  // namespace brevan::detection
