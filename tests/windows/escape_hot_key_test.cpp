// The Escape hot key: one holder at a time, given back when its holder lets go, and its press
// told apart from every other message a thread receives.
#include "platform/windows/escape_hot_key.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <thread>

namespace brevan::platform::windows_os {
namespace {

HWND HiddenWindow() {
  return ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           ::GetModuleHandleA(nullptr), nullptr);
}

// Whether the system gives Escape to `window` now (and takes it back at once).
bool EscapeIsFree(HWND window) {
  if (!::RegisterHotKey(window, 1, 0, VK_ESCAPE)) return false;
  ::UnregisterHotKey(window, 1);
  return true;
}

TEST(EscapeHotKey, OneHolderAtATimeOnAWindowOrOnTheThread) {
  const HWND mainWindow = HiddenWindow();
  const HWND otherWindow = HiddenWindow();
  ASSERT_TRUE(mainWindow && otherWindow);
  for (const HWND holder : {mainWindow, HWND{nullptr}}) {
    SCOPED_TRACE(holder ? "on a window" : "on the thread");
    {
      EscapeHotKey key;
      ASSERT_TRUE(key.Register(holder));
      EXPECT_TRUE(key.Registered());
      // The system keeps Escape for its first holder.
      EXPECT_FALSE(EscapeIsFree(otherWindow));
    }
    // Let go with the object: another window may take it now.
    EXPECT_TRUE(EscapeIsFree(otherWindow));
  }
  ::DestroyWindow(otherWindow);
  ::DestroyWindow(mainWindow);
}

TEST(EscapeHotKey, OnlyAHotKeyMessageWithOurIdentifierIsOurs) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    bool ours;
  } const cases[] = {
      {"our hot key", WM_HOTKEY, 45887, true},
      {"another hot key", WM_HOTKEY, 45886, false},
      {"a hot key the system defines", WM_HOTKEY, static_cast<WPARAM>(IDHOT_SNAPDESKTOP), false},
      {"Escape pressed in a window", WM_KEYDOWN, VK_ESCAPE, false},
      {"another message with our number", WM_USER, 45887, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MSG msg{};
    msg.message = c.message;
    msg.wParam = c.wParam;
    EXPECT_EQ(EscapeHotKey::IsOurMessage(&msg), c.ours);
  }
  EXPECT_FALSE(EscapeHotKey::IsOurMessage(nullptr));
}

// A hot key of the thread: a press of Escape anywhere arrives in the thread's own queue, with no
// window, and is recognised there.
TEST(EscapeHotKey, APressOfEscapeReachesTheRegisteringThreadAsOurMessage) {
  EscapeHotKey key;
  ASSERT_TRUE(key.Register(nullptr));
  INPUT press[2]{};
  press[0].type = INPUT_KEYBOARD;
  press[0].ki.wVk = VK_ESCAPE;
  press[1] = press[0];
  press[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(::SendInput(2, press, sizeof(INPUT)), 2u);

  std::optional<MSG> hotKey;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!hotKey && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_HOTKEY) hotKey = msg;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(hotKey) << "no WM_HOTKEY arrived";
  EXPECT_EQ(hotKey->hwnd, nullptr);
  EXPECT_TRUE(EscapeHotKey::IsOurMessage(&*hotKey));
}

}  // namespace
}  // namespace brevan::platform::windows_os
