// The main thread's loop as the rest of the program sees it: post work to it, run work on it
// and wait, and process pending events for a while (the pause that keeps windows responsive).
#pragma once

#include <cstdint>
#include <functional>

namespace brevan::platform {

class MainLoop {
 public:
  virtual ~MainLoop() = default;

  // Queues a task for the main thread and returns at once.
  virtual void Post(std::function<void()> task) = 0;
  // Runs a task on the main thread and waits until it has returned. Called on the main thread
  // itself it runs the task in place.
  virtual void RunAndWait(std::function<void()> task) = 0;
  // Keeps processing pending events until `milliseconds` have passed on this loop's clock.
  virtual void ProcessEventsFor(std::uint32_t milliseconds) = 0;
};

// The installed loop, or null: pauses then simply sleep.
//
// Process-wide on purpose: the pauses inside the device sequences (and the wait for a drive
// another identification holds) must keep the desktop's windows answering, wherever in the
// code they happen, as the program has always done. The detection cycle is handed its loop
// and does not look here; the window and the headless watch install theirs for the pauses.
MainLoop* CurrentMainLoop();
void SetCurrentMainLoop(MainLoop* loop);

// Pause of `milliseconds` through the installed loop, or a plain sleep when none is installed.
// On a thread that carries a pause of its own (see ThreadPause) that pause is taken instead.
void PauseWithEvents(std::uint32_t milliseconds);

// Gives the calling thread a pause of its own for as long as the object lives (kept per thread,
// since the pause belongs to the thread that runs the steps, not to any one object on it). A worker
// that runs device steps itself, beside the main thread, must never process the main loop's events
// from its own thread; it pauses this way instead (a plain sleep, or one a stop cuts short).
class ThreadPause {
 public:
  using Pause = std::function<void(std::uint32_t milliseconds)>;
  explicit ThreadPause(Pause pause);
  ~ThreadPause();
  ThreadPause(const ThreadPause&) = delete;
  ThreadPause& operator=(const ThreadPause&) = delete;

 private:
  Pause pause_;
  const Pause* outer_;
};

}  // namespace brevan::platform
