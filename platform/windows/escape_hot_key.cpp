#include "platform/windows/escape_hot_key.h"

#include <windows.h>

namespace brevan::platform::windows_os {

static_assert(kEscapeKey == VK_ESCAPE);

bool EscapeHotKey::Register(void* window) {
  Unregister();
  if (!::RegisterHotKey(static_cast<HWND>(window), kHotKeyId, 0, kEscapeKey)) return false;
  window_ = window;
  return true;
}

void EscapeHotKey::Unregister() {
  if (!window_) return;
  ::UnregisterHotKey(static_cast<HWND>(window_), kHotKeyId);
  window_ = nullptr;
}

}  // namespace brevan::platform::windows_os
