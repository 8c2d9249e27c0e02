// brevan-trace-viewer (Windows): opens the trace window the program sends its lines to (class
// "TMainFrame", title "TRACE Window") and prints every line that arrives, with a timestamp. The
// program looks the window up for each line, so the viewer can be started and stopped at any
// time.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/standard_streams.h"
#include "platform/windows/trace_window.h"
#include "tools/trace_viewer/print_line.h"

namespace {

using brevan::platform::windows_os::kTraceWindowClass;
using brevan::platform::windows_os::kTraceWindowTitle;

DWORD mainThread = 0;

BOOL WINAPI OnConsoleControl(DWORD) {
  ::PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
  return TRUE;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && lParam != 0) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    brevan::tools::PrintTraceLine(
        brevan::platform::windows_os::TraceLineFromBlock(copy->lpData, copy->cbData));
    return TRUE;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (!brevan::platform::OpenClosedStandardStreams()) return 1;
  if (const int end = brevan::tools::CheckViewerArguments(argc, argv, "Ctrl+C"); end >= 0) {
    return end;
  }
  if (::FindWindowA(kTraceWindowClass, kTraceWindowTitle)) {
    std::fprintf(stderr, "brevan-trace-viewer: another trace window is open\n");
    return 1;
  }
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kTraceWindowClass;
  // A top-level window, never shown: the program finds it by class and title.
  if (!::RegisterClassA(&windowClass) ||
      !::CreateWindowExA(0, kTraceWindowClass, kTraceWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                         nullptr, nullptr, windowClass.hInstance, nullptr)) {
    std::fprintf(stderr, "brevan-trace-viewer: cannot open the trace window (error %lu)\n",
                 ::GetLastError());
    return 1;
  }
  mainThread = ::GetCurrentThreadId();
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  std::fprintf(stderr, "brevan-trace-viewer: listening as \"%s\"\n", kTraceWindowTitle);
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}
