// The detection cycle over every removable drive at once: each drive gets a cycle of its own
// (see DriveCycle) the first time it is listed, and keeps it while the program runs, so a reader
// unplugged and plugged back in is looked after by the same cycle.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "detection/drive_cycle.h"
#include "platform/device_event.h"

namespace brevan::detection {

class AllDrivesWatch {
 public:
  using PauseFactory = std::function<std::unique_ptr<ServicePause>()>;

  // The listener hears every drive's state changes (see DriveCycle); without a factory each
  // cycle pauses one real second between passes.
  explicit AllDrivesWatch(DriveCycle::StateListener listener, PauseFactory pauses = {});
  // Stops every cycle.
  ~AllDrivesWatch();
  AllDrivesWatch(const AllDrivesWatch&) = delete;
  AllDrivesWatch& operator=(const AllDrivesWatch&) = delete;

  // Lists the removable drives and starts a cycle for each one not seen before; returns those.
  std::vector<std::string> PickUpDrives();
  // Hands the event to the cycle of the drive it names; an arrival of a drive without a cycle
  // (a reader just plugged in) picks up the drives.
  void OnDeviceChange(const platform::DeviceEvent& event);
  // Asks every cycle to end and returns at once; no drive is picked up after this, and what a
  // cycle comes to from now on is not reported.
  void RequestStop();
  // Asks every cycle to end, then waits for all of them: the cycles wind down side by side.
  void Stop();

  // The drives with a cycle, in the order they were picked up.
  std::vector<std::string> Drives() const;

 private:
  DriveCycle::StateListener listener_;
  PauseFactory pauses_;
  mutable std::mutex mutex_;
  bool stopped_ = false;
  std::vector<std::unique_ptr<DriveCycle>> cycles_;
};

}  // namespace brevan::detection
