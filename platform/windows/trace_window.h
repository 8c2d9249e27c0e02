// Where the trace viewer listens on Windows: a top-level window of class "TMainFrame" titled
// "TRACE Window", sent each line as WM_COPYDATA.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brevan::platform::windows_os {

inline constexpr char kTraceWindowClass[] = "TMainFrame";
inline constexpr char kTraceWindowTitle[] = "TRACE Window";

// The receiver is always given 255 bytes of a 256-byte buffer: the line and its terminator.
inline constexpr std::uint32_t kTraceBlockBytes = 255;
// Identifier of the copied data.
inline constexpr std::uintptr_t kTraceDataId = 0;

// How long one line may wait for a busy viewer before it is dropped, so that a hung viewer
// never holds up the device work that traces.
inline constexpr std::uint32_t kTraceSendTimeoutMs = 200;

// The buffer a line travels in: the line (cut to fit) and a zero byte, zeros after it.
std::array<char, 256> TraceBlock(const std::string& line);

// The text a viewer takes from a received block of `size` bytes: up to the first zero byte.
std::string TraceLineFromBlock(const void* data, std::size_t size);

}  // namespace brevan::platform::windows_os
