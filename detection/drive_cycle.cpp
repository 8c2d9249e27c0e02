#include "detection/drive_cycle.h"

#include "detection/device_change.h"

namespace brevan::detection {

DriveCycle::DriveCycle(std::string drive, StateListener listener,
                       std::unique_ptr<ServicePause> pause)
    : drive_(std::move(drive)),
      listener_(std::move(listener)),
      service_(true, host_.fields, shared_, deviceList_, loop_, std::move(pause)) {
  host_.fields.scanDrive = drive_;
  host_.SetStateListener([this](ResultState state) {
    state_ = state;
    if (!loop_.Stopped() && listener_) listener_(drive_, state);
  });
}

DriveCycle::~DriveCycle() {
  RequestStop();
  Join();
}

void DriveCycle::Start() {
  service_.Resume();
}

void DriveCycle::OnDeviceChange(const platform::DeviceEvent& event) {
  detection::OnDeviceChange(event, shared_);
}

void DriveCycle::RequestStop() {
  loop_.Stop();
  service_.Terminate();
}

void DriveCycle::Join() {
  service_.WaitFor();
}

}  // namespace brevan::detection
