// Where the trace viewer listens on Linux: an abstract Unix datagram socket, by name.
#pragma once

#include <string>

namespace brevan::platform::linux_os {

// The socket's name; BREVAN_TRACE_SOCKET overrides the default.
std::string TraceSocketName();

// A datagram socket bound where the viewer listens; -1 (with errno) when it cannot be had, for
// instance while another viewer listens there.
int BindTraceViewerSocket();

}  // namespace brevan::platform::linux_os
