#include "gui/qt_main_loop.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brevan::gui {
namespace {

// What a waiting caller and the queued task share; lives as long as either holds it.
struct Rendezvous {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;

  void Finish() {
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    done.notify_all();
  }
};

}  // namespace

QtMainLoop::QtMainLoop(QObject* context) : context_(context), queue_(context) {}

QtMainLoop::~QtMainLoop() {
  Close();
}

bool QtMainLoop::OnMainThread() const {
  return context_ && QThread::currentThread() == context_->thread();
}

void QtMainLoop::Post(std::function<void()> task) {
  queue_.Post(std::move(task));
}

void QtMainLoop::RunAndWait(std::function<void()> task) {
  if (queue_.Closed() || !context_) return;
  if (OnMainThread()) {
    task();
    return;
  }
  auto meeting = std::make_shared<Rendezvous>();
  queue_.Post([meeting, task = std::move(task)] {
    task();
    meeting->Finish();
  });
  std::unique_lock lock(meeting->mutex);
  // Woken by the task, or checked again every few milliseconds for a close (which drops it).
  while (!meeting->finished && !queue_.Closed()) {
    meeting->done.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void QtMainLoop::ProcessEventsFor(std::uint32_t milliseconds) {
  if (!OnMainThread() || queue_.Closed()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  QEventLoop pause;
  QTimer::singleShot(std::chrono::milliseconds(milliseconds), &pause, &QEventLoop::quit);
  pause.exec();
}

void QtMainLoop::Close() {
  queue_.Close();
}

}  // namespace brevan::gui
