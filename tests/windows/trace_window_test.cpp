// Trace lines reaching a trace window, and a hung one not holding up the sender.
#include "platform/windows/trace_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/trace.h"

namespace brevan::platform::windows_os {
namespace {

struct Received {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<std::uint32_t> sizes;
  std::vector<std::uintptr_t> ids;
};
Received* received = nullptr;

LRESULT CALLBACK ViewerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && received) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::lock_guard lock(received->mutex);
    received->lines.push_back(TraceLineFromBlock(copy->lpData, copy->cbData));
    received->sizes.push_back(copy->cbData);
    received->ids.push_back(copy->dwData);
    return TRUE;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

// A trace window on a thread of its own; with `hung` it never looks at its messages.
class Viewer {
 public:
  explicit Viewer(bool hung) {
    thread_ = std::thread([this, hung] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = ViewerProcedure;
      windowClass.hInstance = ::GetModuleHandleA(nullptr);
      windowClass.lpszClassName = kTraceWindowClass;
      ::RegisterClassA(&windowClass);
      window_ = ::CreateWindowExA(0, kTraceWindowClass, kTraceWindowTitle, WS_OVERLAPPEDWINDOW, 0,
                                  0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
      ready_ = true;
      if (hung) {
        while (!stop_) ::Sleep(10);
      } else {
        MSG message;
        while (!stop_) {
          while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
          ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
      }
      ::DestroyWindow(window_);
    });
    while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Viewer() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
  std::atomic<bool> ready_{false};
  std::atomic<bool> stop_{false};
};

TEST(TraceWindow, LinesArriveAsTheirBlockWithTheTerminator) {
  Received got;
  received = &got;
  {
    Viewer viewer(false);
    SendTrace("USB Device Plug In:E");
    SendTrace("");
    SendTrace(std::string(300, 'x'));
  }
  received = nullptr;
  ASSERT_EQ(got.lines.size(), 3u);
  EXPECT_EQ(got.lines[0], "USB Device Plug In:E");
  EXPECT_EQ(got.lines[1], "");
  EXPECT_EQ(got.lines[2], std::string(254, 'x'));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got.sizes[i], 255u);
    EXPECT_EQ(got.ids[i], 0u);
  }
}

TEST(TraceWindow, NoViewerOrAHungOneCostsTheSenderAMomentAtMost) {
  SendTrace("nobody listens");  // no window: nothing happens
  Viewer viewer(true);
  const auto start = std::chrono::steady_clock::now();
  SendTrace("into a window that never answers");
  const auto took = std::chrono::steady_clock::now() - start;
  // The send gives up after its short time limit; without one it would wait for ever.
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(TraceBlock, TheLineIsCutToFitWithItsTerminator) {
  const auto block = TraceBlock(std::string(400, 'a'));
  EXPECT_EQ(block[253], 'a');
  EXPECT_EQ(block[254], '\0');
  EXPECT_EQ(TraceLineFromBlock(block.data(), kTraceBlockBytes), std::string(254, 'a'));
  // A block without a terminator is read only as far as its size.
  const char raw[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(TraceLineFromBlock(raw, 3), "abc");
}

}  // namespace
}  // namespace brevan::platform::windows_os
