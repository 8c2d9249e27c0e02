/*
 * Runs a loop without a window system: poll waits on an eventfd and on watched descriptors, then
 * due timers and queued tasks run, each pass in that order. Other threads hand in work through
 * Post or RunAndWait, which queue under queueMutex_ and write the eventfd to wake poll. Close
 * marks the queue closed and releases every waiter of a dropped task. Watches and timers are kept
 * without a lock, beside the queue.
 */
#include "platform/linux/headless_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace brevan::platform::linux_os {

// The constructing thread counts as the main thread; if eventfd fails, wakeFd_ is -1 and the
// destructor closes nothing.
HeadlessLoop::HeadlessLoop()
    : mainThread_(std::this_thread::get_id()), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HeadlessLoop::~HeadlessLoop() {
  // Close comes first, so a thread blocked in RunAndWait is released before the eventfd goes away.
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::uint64_t HeadlessLoop::NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Post's tasks carry no waiter. The flag is set under the waiter's mutex so that RunAndWait's
// predicate cannot miss it.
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
    // Once closed, a posted task is dropped without running.
    if (closed_) return;
    queue_.push_back(Task{std::move(task), nullptr});
  }
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
}

void HeadlessLoop::RunAndWait(std::function<void()> task) {
  // On the loop's own thread the task runs at once: queueing it and waiting would block the very
  // thread that must run it.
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
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  std::unique_lock lock(waiter->mutex);
  // Returns once the task has run or Close has dropped it; the predicate also covers spurious
  // wake-ups.
  waiter->done.wait(lock, [&] { return waiter->finished; });
}

void HeadlessLoop::Close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(queueMutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  for (Task& t : dropped) Finish(t.waiter);
}

void HeadlessLoop::Quit() {
  quit_ = true;
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);  // async-signal-safe
}

void HeadlessLoop::WatchFd(int fd, std::function<void()> onReadable) {
  // A negative descriptor is ignored, and no watch is ever removed.
  if (fd >= 0) watched_.emplace_back(fd, std::move(onReadable));
}

void HeadlessLoop::AddTimer(std::uint32_t delayMs, std::function<void()> fn) {
  // order breaks ties: two timers added with delay 0 in the same millisecond run in the order
  // added.
  timers_.push_back(Timer{NowMs() + delayMs, timerOrder_++, std::move(fn)});
}

void HeadlessLoop::RunDueTimers() {
  const std::uint64_t now = NowMs();
  std::vector<Timer> due;
  // Due timers (dueMs <= now) are moved out and erased before any runs, so a callback that calls
  // AddTimer only adds to timers_. With now 7 and timers due at 5 and 10, only the one at 5 runs.
  auto split = std::stable_partition(timers_.begin(), timers_.end(),
                                     [now](const Timer& t) { return t.dueMs > now; });
  std::move(split, timers_.end(), std::back_inserter(due));
  timers_.erase(split, timers_.end());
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
    task.fn();
    Finish(task.waiter);
  }
}

void HeadlessLoop::PumpOnce(std::uint32_t timeoutMs) {
  std::uint64_t wait = timeoutMs;
  const std::uint64_t now = NowMs();
  // The wait shrinks to the nearest timer, 0 if overdue: a 1000 ms timeout with a timer due in 40
  // ms polls for 40.
  for (const Timer& t : timers_) wait = std::min(wait, t.dueMs > now ? t.dueMs - now : 0);
  std::vector<pollfd> fds;
  fds.push_back({wakeFd_, POLLIN, 0});
  for (const auto& [fd, handler] : watched_) fds.push_back({fd, POLLIN, 0});
  const int ready =
      ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::uint64_t>(wait, INT_MAX)));
  if (ready > 0) {
    if (fds[0].revents & POLLIN) {
      std::uint64_t count;
      (void)!::read(wakeFd_, &count, sizeof count);
    }
    // Copy: a handler may add watches.
    const auto watched = watched_;
    for (std::size_t i = 1; i < fds.size(); ++i) {
      // fds[i] matches watched[i - 1], since slot 0 is the eventfd; a hang-up or error also calls
      // the handler.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) watched[i - 1].second();
    }
  }
  // Timers and tasks run after every poll, even after a timeout or a failed poll.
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

// Slices of one second make quit_ get checked at least that often, even with no wake-up.
void HeadlessLoop::Run() {
  while (!quit_) PumpOnce(1000);
}

}  // namespace brevan::platform::linux_os
