// Collects every trace line sent while it is alive.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/trace.h"

namespace brevan::testing {

// Installs itself as the trace observer on construction, appending each line to `lines`, and
// clears the observer on destruction; copying is deleted because the observer captures `this`.
struct TraceLines {
  TraceLines() {
    platform::SetTraceObserver([this](const std::string& l) { lines.push_back(l); });
  }
  ~TraceLines() { platform::SetTraceObserver(nullptr); }
  TraceLines(const TraceLines&) = delete;
  TraceLines& operator=(const TraceLines&) = delete;

  // Matches a whole line exactly, not a substring.
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::vector<std::string> lines;
};

}  // namespace brevan::testing
