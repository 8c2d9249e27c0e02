#include "gui/main_thread_queue.h"

namespace brevan::gui {
namespace {

// Lives in the context's thread and runs what is queued when Qt delivers the wake-up.
class Pump : public QObject {
  Q_OBJECT
 public:
  Pump(QObject* parent, std::shared_ptr<MainThreadQueue::Shared> shared)
      : QObject(parent), shared_(std::move(shared)) {}

  Q_INVOKABLE void Drain() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed || shared_->tasks.empty()) return;
        task = std::move(shared_->tasks.front());
        shared_->tasks.pop_front();
      }
      task();
    }
  }

 private:
  std::shared_ptr<MainThreadQueue::Shared> shared_;
};

}  // namespace

MainThreadQueue::MainThreadQueue(QObject* context) : shared_(std::make_shared<Shared>()) {
  if (context) pump_ = new Pump(context, shared_);
}

MainThreadQueue::~MainThreadQueue() {
  Close();
  delete pump_.data();
}

void MainThreadQueue::Post(std::function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed || !pump_) return;
    shared_->tasks.push_back(std::move(task));
  }
  // One wake-up per task; a wake-up that finds the queue empty does nothing.
  QMetaObject::invokeMethod(pump_.data(), "Drain", Qt::QueuedConnection);
}

void MainThreadQueue::Close() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  dropped.swap(shared_->tasks);
}

bool MainThreadQueue::Closed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->closed;
}

}  // namespace brevan::gui

#include "main_thread_queue.moc"
