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

QtMainLoop::QtMainLoop(QObject* context)
    : context_(context), closed_(std::make_shared<std::atomic<bool>>(false)) {}

QtMainLoop::~QtMainLoop() {
  Close();
}

bool QtMainLoop::OnMainThread() const {
  return context_ && QThread::currentThread() == context_->thread();
}

void QtMainLoop::Post(std::function<void()> task) {
  if (closed_->load() || !context_) return;
  QMetaObject::invokeMethod(
      context_.data(),
      [closed = closed_, task = std::move(task)] {
        if (!closed->load()) task();
      },
      Qt::QueuedConnection);
}

void QtMainLoop::RunAndWait(std::function<void()> task) {
  if (closed_->load() || !context_) return;
  if (OnMainThread()) {
    task();
    return;
  }
  auto meeting = std::make_shared<Rendezvous>();
  QMetaObject::invokeMethod(
      context_.data(),
      [closed = closed_, meeting, task = std::move(task)] {
        if (!closed->load()) task();
        meeting->Finish();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(meeting->mutex);
  // Woken by the task, or checked again every few milliseconds for a close.
  while (!meeting->finished && !closed_->load()) {
    meeting->done.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void QtMainLoop::ProcessEventsFor(std::uint32_t milliseconds) {
  if (!OnMainThread() || closed_->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  QEventLoop pause;
  QTimer::singleShot(std::chrono::milliseconds(milliseconds), &pause, &QEventLoop::quit);
  pause.exec();
}

void QtMainLoop::Close() {
  closed_->store(true);
}

}  // namespace brevan::gui
