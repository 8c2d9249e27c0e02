/*
 * Runs every task, timer and device handler on the thread that built the loop. Other threads queue
 * tasks under queueMutex_ and Wake the system wait; each PumpOnce waits until the nearest timer,
 * the timeout, a wake-up or a device event, then runs due timers and queued tasks. RunAndWait
 * blocks on a Waiter that Finish releases once the task ran or Close dropped it.
 */
#include "platform/headless_loop.h"

#include <algorithm>
#include <chrono>

namespace brevan::platform {

HeadlessLoop::HeadlessLoop()
    : mainThread_(std::this_thread::get_id()), wait_(MakeHeadlessLoopWait()) {}

HeadlessLoop::~HeadlessLoop() {
  Close();
}

std::uint64_t HeadlessLoop::NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void HeadlessLoop::Finish(const std::shared_ptr<Waiter>& waiter) {
  if (!waiter) return;
  {
    std::lock_guard lock(waiter->mutex);
    waiter->finished = true;
  }
  waiter->done.notify_all();
}

void HeadlessLoop::Post(std::function<void()> task) {
  {
    std::lock_guard lock(queueMutex_);
    if (closed_) return;
    queue_.push_back(Task{std::move(task), nullptr});
  }
  wait_->Wake();
}

void HeadlessLoop::RunAndWait(std::function<void()> task) {
  if (OnMainThread()) {
    task();
    return;
  }
  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard lock(queueMutex_);
    if (closed_) return;
    queue_.push_back(Task{std::move(task), waiter});
  }
  wait_->Wake();
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
}

void HeadlessLoop::Close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(queueMutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  // Finish runs after the lock is released, so each blocked RunAndWait caller returns even though
  // its task never runs.
  for (Task& t : dropped) Finish(t.waiter);
}

void HeadlessLoop::Quit() {
  quit_ = true;
  wait_->Wake();
}

void HeadlessLoop::WatchEvents(DeviceEventSource& source, std::function<void()> onReady) {
  watched_.push_back(EventWatch{&source, std::move(onReady)});
}

void HeadlessLoop::AddTimer(std::uint32_t delayMs, std::function<void()> fn) {
  timers_.push_back(Timer{NowMs() + delayMs, timerOrder_++, std::move(fn)});
}

void HeadlessLoop::RunDueTimers() {
  const std::uint64_t now = NowMs();
  std::vector<Timer> due;
  auto split = std::stable_partition(timers_.begin(), timers_.end(),
                                     [now](const Timer& t) { return t.dueMs > now; });
  std::move(split, timers_.end(), std::back_inserter(due));
  timers_.erase(split, timers_.end());
  // Due timers run by due time, then in the order they were added; two set for the same
  // millisecond run in AddTimer order.
  std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
    return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
  });
  for (Timer& t : due) t.fn();
}

void HeadlessLoop::RunQueuedTasks() {
  while (true) {
    Task task;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // The task runs outside the lock so it can Post more; those are taken by this same loop.
    task.fn();
    Finish(task.waiter);
  }
}

void HeadlessLoop::PumpOnce(std::uint32_t timeoutMs) {
  std::uint64_t wait = timeoutMs;
  const std::uint64_t now = NowMs();
  // A timer already past due makes the wait 0; a timer due in 40 ms cuts a 1000 ms wait to 40.
  for (const Timer& t : timers_) wait = std::min(wait, t.dueMs > now ? t.dueMs - now : 0);
  // Copy: a handler may add watches.
  const std::vector<EventWatch> watched = watched_;
  wait_->Wait(static_cast<std::uint32_t>(wait), watched);
  RunDueTimers();
  RunQueuedTasks();
}

void HeadlessLoop::ProcessEventsFor(std::uint32_t milliseconds) {
  const std::uint64_t deadline = NowMs() + milliseconds;
  while (!quit_) {
    const std::uint64_t now = NowMs();
    if (now >= deadline) break;
    PumpOnce(static_cast<std::uint32_t>(deadline - now));
  }
}

void HeadlessLoop::Run() {
  while (!quit_) PumpOnce(1000);
}

}  // namespace brevan::platform
