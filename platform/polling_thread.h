// The thread under the program's hand-written worker classes (the control service thread and
// the console worker): created suspended, resumed once, asked to end, waited for, and in between
// a body that polls at a fixed interval. A request to end cuts the wait in progress short, so a
// worker ends within one poll of being asked, and never after its body returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "platform/interruptible_pause.h"

namespace brevan::platform {

class PollingThread {
 public:
  // Without a pause, the polls wait on the steady clock.
  explicit PollingThread(std::unique_ptr<InterruptiblePause> pause = {})
      : pause_(pause ? std::move(pause) : std::make_unique<SteadyPause>()) {}
  // Asks the body to end and waits for it; the owner of the body's data must have done so
  // already when the body uses members declared after this object.
  ~PollingThread() {
    Terminate();
    WaitFor();
  }
  PollingThread(const PollingThread&) = delete;
  PollingThread& operator=(const PollingThread&) = delete;

  // Starts the body on the thread; does nothing once started or after Terminate.
  void Resume(std::function<void()> body) {
    if (thread_.joinable() || terminated_) return;
    thread_ = std::thread([this, body = std::move(body)] {
      bodyThread_ = std::this_thread::get_id();
      body();
    });
  }
  // Asks the body to end at its next poll and cuts the wait in progress short; returns at once.
  // Safe from any thread.
  void Terminate() {
    terminated_ = true;
    pause_->Wake();
  }
  // Waits until the body has returned; from the body itself, returns at once.
  void WaitFor() {
    // The body's own thread knows itself without reading `thread_`, which the thread that
    // resumed it may still be writing.
    if (bodyThread_.load() == std::this_thread::get_id()) return;
    if (thread_.joinable()) thread_.join();
  }
  bool Terminated() const { return terminated_; }

  // For the body: waits one interval; false once Terminate was called (before, during or right
  // after the wait), when the body is to return.
  bool Poll(std::uint32_t milliseconds) {
    pause_->Sleep(milliseconds);
    return !terminated_;
  }

 private:
  std::unique_ptr<InterruptiblePause> pause_;
  std::atomic<bool> terminated_{false};
  std::atomic<std::thread::id> bodyThread_{};  // set by the body's thread as it starts
  std::thread thread_;
};

}  // namespace brevan::platform
