// Diagnostic lines for an external trace viewer. Sending never fails and never blocks for long:
// without a viewer a line simply goes nowhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brevan::platform {

// A line carries at most this many characters; longer texts are cut.
inline constexpr std::size_t kTraceLineMax = 254;

void SendTrace(const char* text);
void SendTrace(const std::string& text);

// Also print every line to standard error (the front ends' --trace).
void SetTraceEcho(bool on);

// Sees every line after cutting; for tests and in-process viewers. Null removes it.
using TraceObserver = std::function<void(const std::string&)>;
void SetTraceObserver(TraceObserver observer);

// Hands one finished line to the trace viewer, when one runs. Each system has its own way.
void SendLineToViewer(const std::string& line);

}  // namespace brevan::platform
