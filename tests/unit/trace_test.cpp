#include "platform/trace.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/trace_socket.h"

namespace brevan::platform {
namespace {

// A viewer bound to a private socket name for the length of a test.
class Viewer {
 public:
  Viewer() {
    name_ = "brevan-trace-test-" + std::to_string(::getpid());
    ::setenv("BREVAN_TRACE_SOCKET", name_.c_str(), 1);
    fd_ = linux_os::BindTraceViewerSocket();
    bound_ = fd_ >= 0;
  }
  ~Viewer() {
    if (fd_ >= 0) ::close(fd_);
    ::unsetenv("BREVAN_TRACE_SOCKET");
  }
  bool Bound() const { return bound_; }
  std::string Receive() {
    char buffer[1024];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n < 0 ? "<nothing>" : std::string(buffer, static_cast<std::size_t>(n));
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(SendTrace, AViewerGetsEachLineCutTo254Characters) {
  Viewer viewer;
  ASSERT_TRUE(viewer.Bound());
  SendTrace("Scan Devcie");
  SendTrace(std::string(300, 'x'));
  SendTrace("");
  SendTrace(static_cast<const char*>(nullptr));
  EXPECT_EQ(viewer.Receive(), "Scan Devcie");
  EXPECT_EQ(viewer.Receive(), std::string(254, 'x'));
  EXPECT_EQ(viewer.Receive(), "");
  EXPECT_EQ(viewer.Receive(), "");
  EXPECT_EQ(viewer.Receive(), "<nothing>");
}

TEST(SendTrace, WithoutAViewerNothingHappensAndObserversStillSeeTheLine) {
  ::setenv("BREVAN_TRACE_SOCKET", "brevan-trace-test-nobody-listens", 1);
  std::vector<std::string> seen;
  SetTraceObserver([&](const std::string& l) { seen.push_back(l); });
  SendTrace("alone");
  SetTraceObserver(nullptr);
  ::unsetenv("BREVAN_TRACE_SOCKET");
  EXPECT_EQ(seen, std::vector<std::string>{"alone"});
}

}  // namespace
}  // namespace brevan::platform
