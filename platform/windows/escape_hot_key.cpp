/*
 * Registers and releases the Escape hot key and recognizes its WM_HOTKEY messages; the registered
 * flag lets Unregister be called at any time, from the destructor or from Register.
 */
#include "platform/windows/escape_hot_key.h"

#include <windows.h>

namespace brevan::platform::windows_os {

static_assert(kEscapeKey == VK_ESCAPE);

bool EscapeHotKey::Register(void* window) {
  // Any earlier registration is released first, so a second call replaces the first.
  Unregister();
  if (!::RegisterHotKey(static_cast<HWND>(window), kHotKeyId, 0, kEscapeKey)) return false;
  window_ = window;
  registered_ = true;
  return true;
}

void EscapeHotKey::Unregister() {
  if (!registered_) return;
  ::UnregisterHotKey(static_cast<HWND>(window_), kHotKeyId);
  window_ = nullptr;
  registered_ = false;
}

bool EscapeHotKey::IsOurMessage(const void* message) {
  if (!message) return false;
  const MSG& msg = *static_cast<const MSG*>(message);
  // The hot key's identifier arrives in wParam.
  return msg.message == WM_HOTKEY && IsOurs(msg.wParam);
}

}  // namespace brevan::platform::windows_os
