// Linux: an eventfd carries the wake-ups (writing to it is async-signal-safe), and poll watches
// it together with the device-event sources' descriptors.
#include "platform/headless_loop_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <climits>

namespace brevan::platform {
namespace {

class PollWait : public HeadlessLoopWait {
 public:
  // If eventfd fails, wakeFd_ is -1, which poll ignores.
  PollWait() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~PollWait() override {
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }
  PollWait(const PollWait&) = delete;
  PollWait& operator=(const PollWait&) = delete;

  void Wake() override {
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
  }

  // fds[i] belongs to watched[i - 1], since slot 0 is the eventfd; reading it resets its counter,
  // so several Wake calls give one return.
  void Wait(std::uint32_t timeoutMs, const std::vector<EventWatch>& watched) override {
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    for (const EventWatch& w : watched) fds.push_back({w.source->Fd(), POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(),
                             static_cast<int>(std::min<std::uint32_t>(timeoutMs, INT_MAX)));
    // On a timeout or a failed poll no handler is called.
    if (ready <= 0) return;
    if (fds[0].revents & POLLIN) {
      std::uint64_t count;
      (void)!::read(wakeFd_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) watched[i - 1].onReady();
    }
  }

 private:
  const int wakeFd_;
};

}  // namespace

std::unique_ptr<HeadlessLoopWait> MakeHeadlessLoopWait() {
  return std::make_unique<PollWait>();
}

}  // namespace brevan::platform
