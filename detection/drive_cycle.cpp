/*
 * Ties one drive's HeadlessHost fields, DriveThreadLoop and DetectionCycle together, and forwards
 * result-state changes to the listener until the loop is stopped.
 */
#include "detection/drive_cycle.h"

namespace brevan::detection {

DriveCycle::DriveCycle(std::string drive, StateListener listener,
                       std::unique_ptr<ServicePause> pause)
    : drive_(std::move(drive)),
      listener_(std::move(listener)),
      cycle_(host_.fields, loop_, std::move(pause)) {
  host_.fields.scanDrive = drive_;
  cycle_.Subscribe([this](const CycleChange& change) {
    if (change.kind != CycleChange::Kind::kResultState || !change.newState) return;
    if (!loop_.Stopped() && listener_) listener_(drive_, change.state);
  });
}

DriveCycle::~DriveCycle() {
  // Stopping first cuts the thread's pauses short, so the join does not wait them out.
  RequestStop();
  Join();
}

void DriveCycle::Start() {
  cycle_.Start();
}

void DriveCycle::OnDeviceChange(const platform::DeviceEvent& event) {
  cycle_.OnDeviceChange(event);
}

void DriveCycle::RequestStop() {
  loop_.Stop();
  cycle_.RequestStop();
}

void DriveCycle::Join() {
  cycle_.Join();
}

}  // namespace brevan::detection
