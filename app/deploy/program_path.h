// Where the running program file is.
#pragma once

#include <string>

namespace brevan::deploy {

// The absolute path of the running program file. argv[0] alone is not enough: a program started
// through PATH gets a bare name. Falls back to argv[0] when the system does not say.
std::string CurrentProgramPath(const char* argv0);

}  // namespace brevan::deploy
