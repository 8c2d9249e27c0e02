#include "platform/trace.h"

#include <cstdio>
#include <mutex>

namespace brevan::platform {
namespace {

std::mutex observerMutex;
TraceObserver observer;
bool echo = false;

}  // namespace

void SetTraceEcho(bool on) {
  echo = on;
}

void SetTraceObserver(TraceObserver o) {
  std::lock_guard lock(observerMutex);
  observer = std::move(o);
}

void SendTrace(const std::string& text) {
  // Stop at an embedded NUL as a C string would, then cut to what one block carries.
  std::string line(text.c_str());
  if (line.size() > kTraceLineMax) line.resize(kTraceLineMax);
  SendLineToViewer(line);
  if (echo) std::fprintf(stderr, "trace: %s\n", line.c_str());
  std::lock_guard lock(observerMutex);
  if (observer) observer(line);
}

void SendTrace(const char* text) {
  SendTrace(std::string(text ? text : ""));
}

}  // namespace brevan::platform
