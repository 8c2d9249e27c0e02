// Starting other programs, and where the running program file is.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brevan::platform {

// Starts `program` with `arguments` (argv[1] on) in `workingFolder`, as a program that outlives
// us: it is not our child and has a session of its own. Returns true once the program has been
// executed; false when the process could not be created, the folder could not be entered or the
// file could not be executed. Safe to call from a program with several threads.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder);

// Starts `program` with no arguments, its standard streams on /dev/null, and waits up to
// `waitMs` for it. Returns its exit status when it ended in time; nothing when it could not be
// started or is still running (it is then left to run on).
std::optional<int> RunHiddenAndWait(const std::string& program, int waitMs);

// The absolute path of the running program file. argv[0] alone is not enough: a program started
// through PATH gets a bare name. Falls back to argv[0] when the system does not say.
std::string CurrentProgramPath(const char* argv0);

}  // namespace brevan::platform
