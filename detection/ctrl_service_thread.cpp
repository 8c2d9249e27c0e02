/*
 * Runs the detection state machine on a polling thread. Each pass, after its pause, either counts
 * down a delay or runs the current state's step on the main loop and then sets the next state.
 * Step results are written to members inside the main-thread call and read back here after
 * RunAndWait returns.
 */
#include "detection/ctrl_service_thread.h"

#include "detection/drive_scan.h"
#include "detection/inside_detection.h"
#include "platform/thread_name.h"

namespace brevan::detection {

nyxThreadCtrlService::nyxThreadCtrlService(bool createSuspended, DetectionHost& mainForm,
                                           DetectShared& shared, platform::StringList& deviceList,
                                           platform::MainLoop& mainLoop,
                                           std::unique_ptr<ServicePause> pause)
    : mainForm_(mainForm),
      shared_(shared),
      deviceList_(deviceList),
      mainLoop_(mainLoop),
      poller_(std::move(pause)) {
  // The thread starts here only when it is not created suspended; otherwise the owner calls
  // Resume.
  if (!createSuspended) Resume();
}

nyxThreadCtrlService::~nyxThreadCtrlService() {
  Terminate();
  WaitFor();
}

void nyxThreadCtrlService::Resume() {
  poller_.Resume([this] { Execute(); });
}

void nyxThreadCtrlService::Terminate() {
  poller_.Terminate();
}

void nyxThreadCtrlService::WaitFor() {
  poller_.WaitFor();
}

void nyxThreadCtrlService::Execute() {
  // Shown by debuggers and in /proc.
  platform::NameCurrentThread("ThreadCtrlService");
  // The pause comes first in every pass; a terminate request is seen right after it.
  while (poller_.Poll(kPassMilliseconds)) RunPass();
}

void nyxThreadCtrlService::RunStep(CycleStep step, const std::function<void()>& body) {
  mainLoop_.RunAndWait([this, step, &body] {
    runningStep_ = step;
    body();
    runningStep_ = CycleStep::kNone;
  });
}

void nyxThreadCtrlService::RunPass() {
  // A pending delay uses up the whole pass. For example, with detectDelayTicks at 3, the next
  // three passes only count down and the fourth runs a step.
  if (shared_.detectDelayTicks != 0) {
    std::lock_guard lock(shared_.detectLock);
    shared_.detectDelayTicks = shared_.detectDelayTicks - 1;
    return;
  }
  switch (shared_.detectState.load()) {
    case kDetectScan:
      RunStep(CycleStep::kScan, [this] {
        scanResult_ = PreScanDevice(mainForm_, deviceList_) != 0 ? 1 : 0;
        mainForm_.ShowFields();
      });
      if (scanResult_ == 1) {
        shared_.SetState(kDetectIdentify);
        cardFound_ = 1;
      } else {
        shared_.SetState(kDetectWatch);
        cardFound_ = 0;
      }
      break;
    case kDetectIdentify:
      RunStep(CycleStep::kIdentify, [this] {
        GetBrevanInsideTag(mainForm_, mainForm_.edAutoDev);
        mainForm_.ShowFields();
      });
      shared_.SetState(kDetectWatch);
      break;
    case kDetectWatch:
      RunStep(CycleStep::kWatch, [this] {
        mediaResult_ = CheckMediaExsit(mainForm_, mainForm_.edAutoDev) ? 1 : 0;
        mainForm_.ShowFields();
      });
      if (mediaResult_ == 1) {
        // With media present, the cycle stays in watch once a card was found, and otherwise goes
        // back to scan. Without media, the state stays at watch and the hide step runs every pass.
        // Because cardFound_ is cleared, the next pass that sees media goes back to scan.
        shared_.SetState(cardFound_ == 1 ? kDetectWatch : kDetectScan);
      } else {
        cardFound_ = 0;
        pendingResultState_ = kResultHidden;
        RunStep(CycleStep::kHide, [this] { mainForm_.ShowResultState(pendingResultState_); });
      }
      break;
    default:
      break;  // an unknown state keeps every pass idle
  }
}

}  // namespace brevan::detection
