// Work handed from any thread to the thread of a Qt object. The tasks wait in a queue guarded by
// a standard mutex and Qt only carries a wake-up by method name, so nothing made on the sending
// thread passes through Qt's own event queue: the hand-off is ordered by a lock every thread
// checker can see, not only by Qt's internal one.
#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace brevan::gui {

class MainThreadQueue {
 public:
  // Made on `context`'s thread; tasks run there. Without a context every task is dropped.
  explicit MainThreadQueue(QObject* context);
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // From any thread; runs on the context's thread once its event loop turns.
  void Post(std::function<void()> task);
  // Drops the tasks not yet run and refuses new ones.
  void Close();
  bool Closed() const;

  struct Shared {
    mutable std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool closed = false;
  };

 private:
  std::shared_ptr<Shared> shared_;
  QPointer<QObject> pump_;
};

}  // namespace brevan::gui
