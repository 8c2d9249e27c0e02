// Trace lines of a fuzz run go nowhere: a trace viewer the developer has open would otherwise
// receive thousands of lines a second. The viewer's socket name is made private to the process
// before the first line is sent.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace brevan::fuzz {

inline const bool kQuietTrace = [] {
  const std::string name = "brevan-fuzz-trace-" + std::to_string(::getpid());
  return ::setenv("BREVAN_TRACE_SOCKET", name.c_str(), 1) == 0;
}();

}  // namespace brevan::fuzz
