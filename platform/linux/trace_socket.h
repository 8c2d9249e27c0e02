// Where the trace viewer listens on Linux: a Unix datagram socket in the user's runtime folder,
// which only this user can reach, so no other user can read the lines or forge them.
#pragma once

#include <string>

namespace brevan::platform::linux_os {

// The socket's full path; empty when the user has no private runtime folder. Its file name is
// "brevan-inside-trace", or BREVAN_TRACE_SOCKET when that is a plain name (no '/').
std::string TraceSocketPath();

// A datagram socket bound where the viewer listens; -1 (with errno) when it cannot be had, for
// instance while another viewer listens there. A socket left behind by a viewer that died is
// replaced.
int BindTraceViewerSocket();

}  // namespace brevan::platform::linux_os
