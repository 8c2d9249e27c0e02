// The Escape hot key: one holder at a time, given back when its holder lets go.
#include "platform/windows/escape_hot_key.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace brevan::platform::windows_os {
namespace {

HWND HiddenWindow() {
  return ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           ::GetModuleHandleA(nullptr), nullptr);
}

TEST(EscapeHotKey, OneHolderAtATime) {
  const HWND mainWindow = HiddenWindow();
  const HWND otherWindow = HiddenWindow();
  ASSERT_TRUE(mainWindow && otherWindow);
  {
    EscapeHotKey key;
    ASSERT_TRUE(key.Register(mainWindow));
    // The system keeps Escape for its first holder.
    EXPECT_FALSE(::RegisterHotKey(otherWindow, 1, 0, VK_ESCAPE));
    EXPECT_TRUE(EscapeHotKey::IsOurs(45887));
    EXPECT_FALSE(EscapeHotKey::IsOurs(1));
  }
  // Let go with the object: another window may take it now.
  EXPECT_TRUE(::RegisterHotKey(otherWindow, 1, 0, VK_ESCAPE));
  ::UnregisterHotKey(otherWindow, 1);
  ::DestroyWindow(otherWindow);
  ::DestroyWindow(mainWindow);
}

}  // namespace
}  // namespace brevan::platform::windows_os
