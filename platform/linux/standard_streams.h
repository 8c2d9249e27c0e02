// Keeping a device's descriptor off the standard streams' numbers.
#pragma once

namespace brevan::platform::linux_os {

// `fd` when it is 3 or above. A device opened as 0, 1 or 2 (a stream was closed after start-up)
// is moved to a number above them, keeping its close-on-exec flag, and the null device takes its
// old number, so nothing printed to that stream reaches the device. -1, with `fd` closed and
// errno set, when that cannot be done: the device is then not used at all.
int KeepOffStandardStreams(int fd);

}  // namespace brevan::platform::linux_os
