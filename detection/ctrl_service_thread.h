// The heartbeat of automatic detection: once a second it advances the scan, identify and watch
// cycle. The thread does no device work itself; every step runs on the main thread through a
// synchronous call while the thread waits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "detection/cycle_change.h"
#include "detection/detect_shared.h"
#include "detection/detection_host.h"
#include "detection/service_pause.h"
#include "platform/main_loop.h"
#include "platform/polling_thread.h"
#include "platform/string_list.h"

namespace brevan::detection {

// The program's own thread classes carry the prefix nyx, hence a name outside the usual case.
class nyxThreadCtrlService {  // NOLINT(readability-identifier-naming)
 public:
  static constexpr std::uint32_t kPassMilliseconds = 1000;

  // Everything given must outlive the thread; the destructor stops and joins it. Without a
  // pause, passes are one real second apart.
  nyxThreadCtrlService(bool createSuspended, detection::DetectionHost& mainForm,
                       detection::DetectShared& shared, platform::StringList& deviceList,
                       platform::MainLoop& mainLoop, std::unique_ptr<ServicePause> pause = {});
  ~nyxThreadCtrlService();
  nyxThreadCtrlService(const nyxThreadCtrlService&) = delete;
  nyxThreadCtrlService& operator=(const nyxThreadCtrlService&) = delete;

  // Starts a thread created suspended; does nothing once started.
  void Resume();
  // Asks the loop to end after its current pass; returns at once.
  void Terminate();
  // Waits until the thread body has ended.
  void WaitFor();
  bool Terminated() const { return poller_.Terminated(); }

  // One pass of the loop, after its pause: the thread body calls it; tests drive it directly.
  void RunPass();

  std::uint8_t cardFound() const { return cardFound_; }
  std::uint8_t scanResult() const { return scanResult_; }
  std::uint8_t mediaResult() const { return mediaResult_; }
  std::uint8_t pendingResultState() const { return pendingResultState_; }
  // The step running now; read it on the thread that runs the steps (the main thread).
  CycleStep RunningStep() const { return runningStep_; }

 private:
  void Execute();
  // Runs the step on the main thread and waits for it.
  void RunStep(CycleStep step, const std::function<void()>& body);

  detection::DetectionHost& mainForm_;
  detection::DetectShared& shared_;
  platform::StringList& deviceList_;
  platform::MainLoop& mainLoop_;

  std::uint8_t cardFound_ = 0;
  std::uint8_t scanResult_ = 0;
  std::uint8_t mediaResult_ = 0;
  std::uint8_t pendingResultState_ = detection::kResultHidden;
  CycleStep runningStep_ = CycleStep::kNone;  // written and read on the main thread only
  // Last: the body it runs uses everything above.
  platform::PollingThread poller_;
};

}  // namespace brevan::detection
