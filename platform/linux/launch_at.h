// Starting a program file of ours found in a folder held open by its descriptor.
#pragma once

#include <string>
#include <vector>

namespace brevan::platform::linux_os {

// Starts the file `name` of the open folder `folderFd` (named `folderPath` in messages and in the
// program's argv[0]) as LaunchOwnProgram does: the file is opened there without following a link,
// checked on that descriptor (a regular file of ours nobody else may write) and executed through
// it, in that same folder as its working folder. False, with `why`, when a check fails or it
// could not be started.
bool LaunchOwnProgramAt(int folderFd, const std::string& folderPath, const std::string& name,
                        const std::vector<std::string>& arguments, std::string& why);

}  // namespace brevan::platform::linux_os
