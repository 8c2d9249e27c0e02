/*
 * Packs each trace line into a fixed 256-byte block and sends it to the viewer window by
 * WM_COPYDATA; a viewer unpacks it with TraceLineFromBlock.
 */
#include "platform/windows/trace_window.h"

#include <windows.h>

#include <cstring>

#include "platform/trace.h"

namespace brevan::platform {
namespace windows_os {

std::array<char, 256> TraceBlock(const std::string& line) {
  std::array<char, 256> block{};
  // At most 254 bytes are copied, so the 255 bytes sent always end in a zero: a 300-byte line
  // arrives as its first 254 bytes.
  std::memcpy(block.data(), line.data(), std::min<std::size_t>(line.size(), kTraceBlockBytes - 1));
  return block;
}

std::string TraceLineFromBlock(const void* data, std::size_t size) {
  if (!data) return {};
  const char* text = static_cast<const char*>(data);
  // With no zero byte in range, all size bytes are taken.
  const void* end = std::memchr(text, '\0', size);
  return std::string(text, end ? static_cast<const char*>(end) - text : size);
}

}  // namespace windows_os

void SendLineToViewer(const std::string& line) {
  // Looked up for every line: the viewer may come and go at any time.
  const HWND viewer = ::FindWindowA(windows_os::kTraceWindowClass, windows_os::kTraceWindowTitle);
  if (!viewer) return;
  std::array<char, 256> block = windows_os::TraceBlock(line);
  COPYDATASTRUCT copy{};
  copy.dwData = windows_os::kTraceDataId;
  copy.cbData = windows_os::kTraceBlockBytes;
  copy.lpData = block.data();
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(viewer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                        SMTO_ABORTIFHUNG | SMTO_BLOCK, windows_os::kTraceSendTimeoutMs, &result);
}

}  // namespace brevan::platform
