/*
 * Finds the running program's path from the /proc link first, then from argv0 resolved by
 * realpath.
 */
#include "platform/process.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace brevan::platform {

std::string CurrentProgramPath(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
  if (argv0 && ::realpath(argv0, buffer)) return buffer;
  // If argv0 is also null, the result is empty.
  return argv0 ? argv0 : "";
}

}  // namespace brevan::platform
