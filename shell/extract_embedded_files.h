// Unpacks the pass sound and the hub-restart program from the blocks a program file carries.
#pragma once

#include <cstddef>
#include <string>

namespace brevan::platform {
class WorkingFolder;
}  // namespace brevan::platform

namespace brevan::shell {

// Writes every usable block of `programFile` into `targetFolder`: the pass sound as "pass.wav",
// the hub-restart program as "restartHub" (made executable). A later block with the same tag
// replaces the file of an earlier one. Does nothing when the folder is missing or the program
// file cannot be read ("File Open Error" on the trace). Returns the number of files written.
std::size_t ExtractEmbeddedFiles(const std::string& targetFolder, const std::string& programFile);

// The same from the file `programName` in the held folder `programFolder` into the held folder
// `target`: nothing is read or written through a path that could have changed since the folders
// were checked.
std::size_t ExtractEmbeddedFiles(const platform::WorkingFolder& target,
                                 const platform::WorkingFolder& programFolder,
                                 const std::string& programName);

}  // namespace brevan::shell
