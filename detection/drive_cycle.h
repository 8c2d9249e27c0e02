// One drive's own detection cycle: scan, identify and watch for that drive alone, on a thread of
// its own, with its own fields, device objects and result state. Several run side by side, one
// per drive, so a card in one reader never waits for, nor disturbs, a card in another.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "detection/detection_cycle.h"
#include "detection/drive_thread_loop.h"
#include "detection/headless_host.h"
#include "detection/service_pause.h"
#include "platform/device_event.h"

namespace brevan::detection {

class DriveCycle {
 public:
  // Called on the drive's thread with each change of its result state; calls for different
  // drives may come at the same time.
  using StateListener = std::function<void(const std::string& drive, ResultState state)>;

  // Created stopped; the listener must outlive the cycle. Without a pause, passes are one real
  // second apart.
  DriveCycle(std::string drive, StateListener listener, std::unique_ptr<ServicePause> pause = {});
  // Stops the thread and joins it.
  ~DriveCycle();
  DriveCycle(const DriveCycle&) = delete;
  DriveCycle& operator=(const DriveCycle&) = delete;

  const std::string& Drive() const { return drive_; }
  void Start();
  // A device event about this drive; safe from any thread.
  void OnDeviceChange(const platform::DeviceEvent& event);
  // Asks the thread to end and cuts its pauses short; returns at once. A verdict the thread
  // reaches after this is not reported (its pauses were cut short).
  void RequestStop();
  // Waits until the thread has ended.
  void Join();
  ResultState State() const { return cycle_.State(); }

 private:
  const std::string drive_;
  StateListener listener_;
  HeadlessHost host_;
  DriveThreadLoop loop_;
  DetectionCycle cycle_;
};

}  // namespace brevan::detection
