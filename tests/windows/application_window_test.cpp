// The running instance's application window: found by a second start by its class and text, and
// each time brought forward, the instance is told so.
#include "platform/windows/application_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/windows/single_instance_mutex.h"

namespace brevan::platform::windows_os {
namespace {

// The running instance: the window made on a thread of its own, which runs its messages the way
// the desktop program's loop does, until the test ends.
class RunningInstance {
 public:
  explicit RunningInstance(const std::string& title)
      : thread_([this, title] {
          auto window = ApplicationWindow::Open(title, [this] { ++broughtForward; });
          opened = window != nullptr;
          ready = true;
          while (!stop_) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~RunningInstance() {
    stop_ = true;
    thread_.join();
  }

  // Waits up to two seconds for the count to reach `count`.
  bool BroughtForwardReaches(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (broughtForward < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return broughtForward >= count;
  }

  std::atomic<int> broughtForward{0};
  std::atomic<bool> opened{false};
  std::atomic<bool> ready{false};

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string Title(const char* what) {
  return std::string("Brevan_Inside_D020 ") + what + " " + std::to_string(::GetCurrentProcessId());
}

TEST(ApplicationWindow, ASecondStartFindsItAndEachBringingForwardIsTold) {
  const std::string title = Title("forward");
  RunningInstance running(title);
  ASSERT_TRUE(running.opened);

  ASSERT_TRUE(SingleInstanceMutex::BringRunningForward(title));
  EXPECT_TRUE(running.BroughtForwardReaches(1));
  // Again, while it may still be the foreground window: told again.
  const int before = running.broughtForward;
  ASSERT_TRUE(SingleInstanceMutex::BringRunningForward(title));
  EXPECT_TRUE(running.BroughtForwardReaches(before + 1));
}

TEST(ApplicationWindow, ItIsNeverShownAndGoesWithItsObject) {
  const std::string title = Title("hidden");
  {
    RunningInstance running(title);
    ASSERT_TRUE(running.opened);
    const HWND window = ::FindWindowA(kApplicationWindowClass, title.c_str());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    // Another instance's title is not this one.
    EXPECT_FALSE(SingleInstanceMutex::BringRunningForward(title + " other"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(running.broughtForward, 0);
  }
  // A start after the instance ended finds nothing to bring forward.
  EXPECT_EQ(::FindWindowA(kApplicationWindowClass, title.c_str()), nullptr);
  EXPECT_FALSE(SingleInstanceMutex::BringRunningForward(title));
}

}  // namespace
}  // namespace brevan::platform::windows_os
