#include "platform/windows/application_window.h"

#include <windows.h>

#include "platform/windows/single_instance_mutex.h"

namespace brevan::platform::windows_os {
namespace {

// Moved to the top of the windows: what BringWindowToTop does, and what activating the window
// does. Size and place do not matter for a window that is never shown.
bool MovedToTop(const WINDOWPOS& position) {
  return (position.flags & SWP_NOZORDER) == 0 && position.hwndInsertAfter == HWND_TOP;
}

// Posted to the window itself: the second start waits for the move to be answered, and the
// instance's own windows are better moved after that, from the loop.
constexpr UINT kBroughtForward = WM_APP + 1;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WINDOWPOSCHANGING && lParam != 0 &&
      MovedToTop(*reinterpret_cast<const WINDOWPOS*>(lParam))) {
    ::PostMessageA(window, kBroughtForward, 0, 0);
  } else if (message == kBroughtForward) {
    auto* broughtForward =
        reinterpret_cast<std::function<void()>*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (broughtForward && *broughtForward) (*broughtForward)();
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<ApplicationWindow> ApplicationWindow::Open(const std::string& title,
                                                           std::function<void()> broughtForward) {
  const HINSTANCE module = ::GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &Procedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = kApplicationWindowClass;
  ::RegisterClassA(&windowClass);  // fails harmlessly when already registered
  std::unique_ptr<ApplicationWindow> self(new ApplicationWindow(std::move(broughtForward)));
  // A tool window stays out of the task switcher, should anything ever show it.
  const HWND window = ::CreateWindowExA(WS_EX_TOOLWINDOW, kApplicationWindowClass, title.c_str(),
                                        WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
  if (!window) return nullptr;
  self->window_ = window;
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&self->broughtForward_));
  // The class may have been registered earlier in this process with another procedure: the
  // window takes this one either way.
  ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
  return self;
}

ApplicationWindow::~ApplicationWindow() {
  if (window_) ::DestroyWindow(static_cast<HWND>(window_));
}

}  // namespace brevan::platform::windows_os
