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
      pause_(pause ? std::move(pause) : std::make_unique<RealServicePause>()) {
  if (!createSuspended) Resume();
}

nyxThreadCtrlService::~nyxThreadCtrlService() {
  Terminate();
  WaitFor();
}

void nyxThreadCtrlService::Resume() {
  if (!thread_.joinable() && !terminated_) thread_ = std::thread([this] { Execute(); });
}

void nyxThreadCtrlService::Terminate() {
  terminated_ = true;
  pause_->Wake();
}

void nyxThreadCtrlService::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void nyxThreadCtrlService::Execute() {
  // Shown by debuggers and in /proc.
  platform::NameCurrentThread("ThreadCtrlService");
  while (true) {
    pause_->Sleep(kPassMilliseconds);
    if (terminated_) break;
    RunPass();
  }
}

void nyxThreadCtrlService::RunPass() {
  if (shared_.detectDelayTicks != 0) {
    std::lock_guard lock(shared_.detectLock);
    shared_.detectDelayTicks = shared_.detectDelayTicks - 1;
    return;
  }
  switch (shared_.detectState.load()) {
    case kDetectScan:
      mainLoop_.RunAndWait([this] {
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
      mainLoop_.RunAndWait([this] {
        GetBrevanInsideTag(mainForm_, mainForm_.edAutoDev);
        mainForm_.ShowFields();
      });
      shared_.SetState(kDetectWatch);
      break;
    case kDetectWatch:
      mainLoop_.RunAndWait([this] {
        mediaResult_ = CheckMediaExsit(mainForm_, mainForm_.edAutoDev) ? 1 : 0;
        mainForm_.ShowFields();
      });
      if (mediaResult_ == 1) {
        shared_.SetState(cardFound_ == 1 ? kDetectWatch : kDetectScan);
      } else {
        cardFound_ = 0;
        pendingResultState_ = kResultHidden;
        mainLoop_.RunAndWait([this] { mainForm_.ShowResultState(pendingResultState_); });
      }
      break;
    default:
      break;  // an unknown state keeps every pass idle
  }
}

}  // namespace brevan::detection
