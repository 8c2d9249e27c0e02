/*
 * Owns one detection cycle. It swaps the host's two display calls for Publish and creates the
 * control service thread on Start. On destruction it joins that thread and then restores the
 * host's calls. Each Publish packs the host's fields, the state and the running step into a
 * CycleChange for every listener.
 */
#include "detection/detection_cycle.h"

#include "detection/device_change.h"

namespace brevan::detection {

DetectionCycle::DetectionCycle(DetectionHost& host, platform::MainLoop& mainLoop,
                               std::unique_ptr<ServicePause> pause)
    : host_(host),
      mainLoop_(mainLoop),
      hostShowResultState_(std::move(host.showResultState)),
      hostShowFields_(std::move(host.showFields)),
      pause_(std::move(pause)) {
  host_.showResultState = [this](ResultState state) {
    Publish(CycleChange::Kind::kResultState, state);
  };
  host_.showFields = [this] { Publish(CycleChange::Kind::kFields, state_); };
}

DetectionCycle::~DetectionCycle() {
  RequestStop();
  Join();
  host_.showResultState = std::move(hostShowResultState_);
  host_.showFields = std::move(hostShowFields_);
}

void DetectionCycle::Subscribe(Listener listener) {
  listeners_.push_back(std::move(listener));
}

void DetectionCycle::Start() {
  std::lock_guard lock(serviceMutex_);
  // After RequestStop no thread is ever created, so a stop that arrives before Start still holds.
  if (service_ || stopRequested_) return;
  service_ = std::make_unique<nyxThreadCtrlService>(true, host_, shared_, deviceList_, mainLoop_,
                                                    std::move(pause_));
  service_->Resume();
}

bool DetectionCycle::Started() const {
  std::lock_guard lock(serviceMutex_);
  return service_ != nullptr;
}

void DetectionCycle::OnDeviceChange(const platform::DeviceEvent& event) {
  detection::OnDeviceChange(event, shared_);
}

void DetectionCycle::RequestStop() {
  std::lock_guard lock(serviceMutex_);
  stopRequested_ = true;
  if (service_) service_->Terminate();
}

void DetectionCycle::Join() {
  nyxThreadCtrlService* service = nullptr;
  {
    std::lock_guard lock(serviceMutex_);
    service = service_.get();
  }
  // The thread is only ever freed by the destructor, after this.
  if (service) service->WaitFor();
}

void DetectionCycle::Publish(CycleChange::Kind kind, ResultState state) {
  CycleChange change;
  change.kind = kind;
  change.drive = host_.edAutoDev;
  change.capacityText = host_.edAutoCap;
  change.state = state;
  // The service thread was created before it ran any step, and the steps run on the thread
  // that calls this, which reads the step the service set there.
  change.reason = service_ ? service_->RunningStep() : CycleStep::kNone;
  if (kind == CycleChange::Kind::kResultState) {
    // Only a valid state that differs from state_ counts as new. For example, hiding twice gives
    // newState false the second time.
    change.newState = IsResultState(state) && state != state_;
    if (change.newState) state_ = state;
  }
  for (const Listener& listener : listeners_) listener(change);
}

}  // namespace brevan::detection
