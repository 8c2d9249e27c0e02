/*
 * Collects WM_DEVICECHANGE broadcasts as DeviceEvents through a hidden top-level window. The
 * window procedure finds its DeviceChangeWindow through the window's user data, decodes the
 * message with DeviceEventFromMessage and queues the event. ReadEvents hands over the queue and
 * empties it. A window's procedure runs on the thread that created it, so queueing and reading
 * both happen on that thread while it dispatches messages.
 */
#include "platform/windows/device_change_window.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <cstring>
#include <vector>

namespace brevan::platform::windows_os {
namespace {

constexpr wchar_t kWindowClass[] = L"BrevanInsideDeviceChanges";

class DeviceChangeWindow : public DeviceEventSource {
 public:
  DeviceChangeWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DeviceChangeWindow::Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassW(&windowClass);  // fails harmlessly when already registered
    // A top-level window that is never shown: broadcasts skip message-only windows.
    window_ = ::CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    // The object pointer is stored only after creation; a message delivered before this finds no
    // object and is dropped.
    if (window_) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~DeviceChangeWindow() override {
    if (window_) ::DestroyWindow(window_);
  }
  DeviceChangeWindow(const DeviceChangeWindow&) = delete;
  DeviceChangeWindow& operator=(const DeviceChangeWindow&) = delete;

  bool ok() const { return window_ != nullptr; }
  // There is no descriptor to wait on: the events arrive as window messages instead.
  int Fd() const override { return -1; }
  std::vector<DeviceEvent> ReadEvents() override {
    std::vector<DeviceEvent> events;
    // The swap leaves waiting_ empty and returns everything queued since the last call, without
    // copying.
    events.swap(waiting_);
    return events;
  }
  std::string Description() const override { return "window messages (WM_DEVICECHANGE)"; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && lParam != 0) {
      auto* self =
          reinterpret_cast<DeviceChangeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
      const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
      if (self) {
        if (auto event = DeviceEventFromMessage(wParam, header, header->dbch_size)) {
          self->waiting_.push_back(*event);
        }
      }
      // TRUE is returned for every WM_DEVICECHANGE that carries data, whether or not an event was
      // queued.
      return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  std::vector<DeviceEvent> waiting_;
};

}  // namespace

std::optional<DeviceEvent> DeviceEventFromMessage(std::uintptr_t eventCode, const void* header,
                                                  std::size_t headerSize) {
  // A header shorter than the common part is not read at all.
  if (!header || headerSize < sizeof(DEV_BROADCAST_HDR)) return std::nullopt;
  DEV_BROADCAST_HDR common;
  // Copied out rather than cast, so the incoming bytes need not be aligned for the struct.
  std::memcpy(&common, header, sizeof common);
  DeviceEvent event;
  event.eventCode = static_cast<std::uint32_t>(eventCode);
  event.isVolume = common.dbch_devicetype == DBT_DEVTYP_VOLUME;
  // A volume's header carries its unit mask; a short one is taken as not a volume.
  if (event.isVolume && headerSize >= sizeof(DEV_BROADCAST_VOLUME) &&
      common.dbch_size >= sizeof(DEV_BROADCAST_VOLUME)) {
    DEV_BROADCAST_VOLUME volume;
    std::memcpy(&volume, header, sizeof volume);
    event.unitMask = volume.dbcv_unitmask;
  } else {
    event.isVolume = false;
  }
  return event;
}

std::unique_ptr<DeviceEventSource> OpenDeviceChangeWindow() {
  auto window = std::make_unique<DeviceChangeWindow>();
  if (!window->ok()) return nullptr;
  return window;
}

}  // namespace brevan::platform::windows_os
