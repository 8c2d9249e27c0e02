// One detection cycle, assembled here and nowhere else: the shared state (`detectLock`,
// `detectState`, `detectDelayTicks`), the one-entry device list and the control service thread,
// over a host's fields and a main loop. Each change the steps make reaches whoever listens as a
// plain value (see CycleChange): the window renders it, the headless front end prints it, a
// drive's own cycle passes it on. The steps still run on the main loop's thread, through the
// synchronous call the service thread waits on, and so do the listeners.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "detection/ctrl_service_thread.h"
#include "detection/cycle_change.h"
#include "detection/detect_shared.h"
#include "detection/detection_host.h"
#include "detection/service_pause.h"
#include "platform/device_event.h"
#include "platform/main_loop.h"
#include "platform/string_list.h"

namespace brevan::detection {

class DetectionCycle {
 public:
  using Listener = std::function<void(const CycleChange& change)>;

  // The steps work on the host's fields. While the cycle lives it takes the host's two calls
  // (switch the result window, show the fields) and reports each to its listeners instead; it
  // gives them back when it goes. The host and the loop must outlive the cycle. Without a
  // pause, passes are one real second apart.
  DetectionCycle(DetectionHost& host, platform::MainLoop& mainLoop,
                 std::unique_ptr<ServicePause> pause = {});
  // Stops the service thread and joins it (close the loop first if the thread may be waiting
  // on it from another thread), then gives the host its calls back.
  ~DetectionCycle();
  DetectionCycle(const DetectionCycle&) = delete;
  DetectionCycle& operator=(const DetectionCycle&) = delete;

  // Adds a listener, called in the order added on the thread that runs the steps. Add them
  // before Start.
  void Subscribe(Listener listener);

  // Creates the control service thread suspended and resumes it. Does nothing once started or
  // after RequestStop.
  void Start();
  bool Started() const;
  // A device arrival or removal (see OnDeviceChange in device_change.h). Safe from any thread.
  void OnDeviceChange(const platform::DeviceEvent& event);
  // Asks the service thread to end after its current pass; returns at once. Safe from any
  // thread.
  void RequestStop();
  // Waits until the service thread has ended.
  void Join();

  DetectShared& Shared() { return shared_; }
  platform::StringList& DeviceList() { return deviceList_; }
  // The service thread; null before Start.
  nyxThreadCtrlService* Service() { return service_.get(); }
  // The last valid state the result window was switched to; hidden at first.
  ResultState State() const { return state_; }

 private:
  void Publish(CycleChange::Kind kind, ResultState state);

  DetectionHost& host_;
  platform::MainLoop& mainLoop_;
  std::function<void(ResultState)> hostShowResultState_;  // the host's own calls, given back
  std::function<void()> hostShowFields_;
  std::vector<Listener> listeners_;
  std::atomic<ResultState> state_{kResultHidden};
  DetectShared shared_;
  platform::StringList deviceList_;

  mutable std::mutex serviceMutex_;  // Start and RequestStop may come from different threads
  bool stopRequested_ = false;
  std::unique_ptr<ServicePause> pause_;  // handed to the service thread at Start
  // Last: its thread uses everything above.
  std::unique_ptr<nyxThreadCtrlService> service_;
};

}  // namespace brevan::detection
