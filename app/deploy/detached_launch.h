// Starts a program that outlives us: it is not our child and has a session of its own.
#pragma once

#include <string>
#include <vector>

namespace brevan::deploy {

// Starts `program` with `arguments` (argv[1] on) in `workingFolder`. Returns true once the program
// has been executed; false when the process could not be created, the folder could not be entered
// or the file could not be executed. Safe to call from a program with several threads.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder);

}  // namespace brevan::deploy
