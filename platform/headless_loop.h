// The main loop of the headless front end: a task queue, device events and timers, all run on the
// thread that created the loop. The queue and the timers are the same everywhere; waiting for
// work is the system's part (an eventfd and poll on Linux, an event and the thread's window
// messages on Windows).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device_event_source.h"
#include "platform/headless_loop_wait.h"
#include "platform/main_loop.h"

namespace brevan::platform {

class HeadlessLoop : public MainLoop {
 public:
  HeadlessLoop();
  ~HeadlessLoop() override;
  HeadlessLoop(const HeadlessLoop&) = delete;
  HeadlessLoop& operator=(const HeadlessLoop&) = delete;

  // MainLoop; Post and RunAndWait may be called from any thread.
  void Post(std::function<void()> task) override;
  // Once the loop is closed the task is dropped and the call returns at once, so a worker
  // never waits on a loop that will not run again.
  void RunAndWait(std::function<void()> task) override;
  void ProcessEventsFor(std::uint32_t milliseconds) override;

  // Main thread only: call onReady whenever the source may have events waiting.
  void WatchEvents(DeviceEventSource& source, std::function<void()> onReady);
  // Main thread only: run fn once, delayMs from now.
  void AddTimer(std::uint32_t delayMs, std::function<void()> fn);

  // Runs until Quit. Main thread only.
  void Run();
  // Ends Run and cuts pauses short. Safe from any thread and from a signal handler.
  void Quit();
  bool QuitRequested() const { return quit_; }
  // Drops queued tasks and refuses new ones; waiting RunAndWait calls return.
  void Close();

 private:
  struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
  };
  struct Task {
    std::function<void()> fn;
    std::shared_ptr<Waiter> waiter;
  };
  struct Timer {
    std::uint64_t dueMs;
    std::uint64_t order;
    std::function<void()> fn;
  };

  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
  static std::uint64_t NowMs();
  // Waits up to timeoutMs for something to do and does it.
  void PumpOnce(std::uint32_t timeoutMs);
  void RunDueTimers();
  void RunQueuedTasks();
  static void Finish(const std::shared_ptr<Waiter>& waiter);

  const std::thread::id mainThread_;
  std::unique_ptr<HeadlessLoopWait> wait_;  // the system's part
  std::atomic<bool> quit_{false};
  std::mutex queueMutex_;
  std::deque<Task> queue_;
  bool closed_ = false;
  std::vector<EventWatch> watched_;
  std::vector<Timer> timers_;
  std::uint64_t timerOrder_ = 0;
};

}  // namespace brevan::platform
