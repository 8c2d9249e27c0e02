// The main loop of the desktop program on Qt's event loop: tasks from other threads are queued
// to the main thread, a synchronous call waits until its task has run, and a
// pause inside a detection step keeps the windows alive by running a nested event loop.
#pragma once

#include <QObject>
#include <QPointer>

#include "gui/main_thread_queue.h"
#include "platform/main_loop.h"

namespace brevan::gui {

class QtMainLoop : public platform::MainLoop {
 public:
  // Tasks run in `context`'s thread (the main thread); the context outlives the loop's use.
  explicit QtMainLoop(QObject* context);
  ~QtMainLoop() override;

  void Post(std::function<void()> task) override;
  // Once the loop is closed the task is dropped and the call returns at once, so a worker that
  // is being stopped never waits on a main thread that is waiting for it.
  void RunAndWait(std::function<void()> task) override;
  // Off the main thread (or once closed) this is a plain sleep.
  void ProcessEventsFor(std::uint32_t milliseconds) override;

  // Drops tasks not yet run and refuses new ones; waiting callers return.
  void Close();
  bool Closed() const { return queue_.Closed(); }

 private:
  bool OnMainThread() const;

  QPointer<QObject> context_;
  MainThreadQueue queue_;
};

}  // namespace brevan::gui
