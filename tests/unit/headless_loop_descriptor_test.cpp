// The headless loop on Linux: a device-event source is watched through its descriptor.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/headless_loop.h"

namespace brevan::platform {
namespace {

// A device-event source whose descriptor is one end of a pipe.
class PipeSource : public DeviceEventSource {
 public:
  explicit PipeSource(int fd) : fd_(fd) {}
  int Fd() const override { return fd_; }
  std::vector<DeviceEvent> ReadEvents() override { return {}; }
  std::string Description() const override { return "pipe"; }

 private:
  int fd_;
};

TEST(HeadlessLoop, APauseHandsAReadableSourceToItsHandler) {
  HeadlessLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PipeSource source(fds[0]);
  int reads = 0;
  loop.WatchEvents(source, [&] {
    char c;
    if (::read(fds[0], &c, 1) == 1) ++reads;
  });
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  loop.ProcessEventsFor(20);
  EXPECT_EQ(reads, 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace brevan::platform
