/*
 * Keeps one DriveCycle per drive name, made the first time the drive is listed and never removed.
 * Device events go to the matching cycle, and an arrival for an unknown drive starts a fresh
 * listing. One mutex guards the cycle list. Once stopped_ is set, no cycle is added.
 */
#include "detection/all_drives_watch.h"

#include <algorithm>

#include "device/mp_process_ctrl_sys.h"
#include "platform/trace.h"

namespace brevan::detection {

AllDrivesWatch::AllDrivesWatch(DriveCycle::StateListener listener, PauseFactory pauses)
    : listener_(std::move(listener)), pauses_(std::move(pauses)) {}

AllDrivesWatch::~AllDrivesWatch() {
  Stop();
}

std::vector<std::string> AllDrivesWatch::PickUpDrives() {
  device::MpProcessCtrlSys device;  // no memo: its messages go to the trace only
  std::vector<std::string> listed;
  device.ListRemovableDrives(listed, device::kEveryRemovableDrive);
  std::vector<std::string> added;
  std::lock_guard lock(mutex_);
  // This is checked under the lock, so a listing that races RequestStop starts nothing after it.
  if (stopped_) return added;
  for (const std::string& drive : listed) {
    const bool known = std::any_of(cycles_.begin(), cycles_.end(),
                                   [&](const auto& cycle) { return cycle->Drive() == drive; });
    if (known) continue;
    platform::SendTrace("A cycle of its own for " + drive);
    // Each cycle gets a pause of its own from the factory, or null when there is no factory.
    cycles_.push_back(
        std::make_unique<DriveCycle>(drive, listener_, pauses_ ? pauses_() : nullptr));
    cycles_.back()->Start();
    added.push_back(drive);
  }
  return added;
}

void AllDrivesWatch::OnDeviceChange(const platform::DeviceEvent& event) {
  if (!event.isVolume) return;
  {
    std::lock_guard lock(mutex_);
    for (const auto& cycle : cycles_) {
      if (cycle->Drive() == event.driveName) {
        cycle->OnDeviceChange(event);
        return;
      }
    }
  }
  // This runs after the lock is released, since PickUpDrives takes the same mutex.
  if (event.eventCode == platform::kDeviceArrival) PickUpDrives();
}

void AllDrivesWatch::RequestStop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (const auto& cycle : cycles_) cycle->RequestStop();
}

void AllDrivesWatch::Stop() {
  RequestStop();
  std::lock_guard lock(mutex_);
  // Each Join runs while the mutex is held, so PickUpDrives and OnDeviceChange wait until every
  // cycle has ended.
  for (const auto& cycle : cycles_) cycle->Join();
}

std::vector<std::string> AllDrivesWatch::Drives() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> drives;
  for (const auto& cycle : cycles_) drives.push_back(cycle->Drive());
  return drives;
}

}  // namespace brevan::detection
