/*
 * Keeps the installed loop in an atomic and a per-thread chain of pauses. PauseWithEvents prefers
 * the thread's own pause, then the loop, then a plain sleep.
 */
#include "platform/main_loop.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace brevan::platform {
namespace {
std::atomic<MainLoop*> installed{nullptr};
thread_local const ThreadPause::Pause* threadPause = nullptr;
}  // namespace

MainLoop* CurrentMainLoop() {
  return installed.load();
}
void SetCurrentMainLoop(MainLoop* loop) {
  installed.store(loop);
}

void PauseWithEvents(std::uint32_t milliseconds) {
  if (threadPause) {
    (*threadPause)(milliseconds);
  } else if (MainLoop* loop = installed.load()) {
    loop->ProcessEventsFor(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

ThreadPause::ThreadPause(Pause pause) : pause_(std::move(pause)), outer_(threadPause) {
  // Each ThreadPause saves the outer pause and its destructor restores it, so they must end in
  // reverse order on the same thread.
  threadPause = &pause_;
}

ThreadPause::~ThreadPause() {
  threadPause = outer_;
}

}  // namespace brevan::platform
