// The global hot key that hides the result window: Escape, without modifier keys, under the
// identifier 45887, registered on a window of this thread.
#pragma once

#include <cstdint>

namespace brevan::platform::windows_os {

inline constexpr int kHotKeyId = 45887;
inline constexpr unsigned kEscapeKey = 27;

class EscapeHotKey {
 public:
  EscapeHotKey() = default;
  ~EscapeHotKey() { Unregister(); }
  EscapeHotKey(const EscapeHotKey&) = delete;
  EscapeHotKey& operator=(const EscapeHotKey&) = delete;

  // False when the system refuses, for instance while another program holds Escape.
  bool Register(void* window);
  void Unregister();

  // Whether a WM_HOTKEY message with this first parameter is ours.
  static bool IsOurs(std::uintptr_t hotKeyId) { return hotKeyId == kHotKeyId; }

 private:
  void* window_ = nullptr;
};

}  // namespace brevan::platform::windows_os
