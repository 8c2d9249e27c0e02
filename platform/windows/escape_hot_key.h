// The global hot key that hides the result window: Escape, without modifier keys, under the
// identifier 45887, registered on a window or on the calling thread.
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

  // On `window`, or, with no window, on the calling thread: its WM_HOTKEY then arrives in the
  // thread's message queue, and only that thread can let the key go again. False when the system
  // refuses, for instance while another program holds Escape.
  bool Register(void* window);
  void Unregister();
  bool Registered() const { return registered_; }

  // Whether a WM_HOTKEY message with this first parameter is ours.
  static bool IsOurs(std::uintptr_t hotKeyId) { return hotKeyId == kHotKeyId; }
  // Whether `message`, a MSG taken from a thread's queue, is a press of this hot key.
  static bool IsOurMessage(const void* message);

 private:
  void* window_ = nullptr;
  bool registered_ = false;
};

}  // namespace brevan::platform::windows_os
