// Finds the program file of ours in a folder tree by its version record.
#pragma once

#include <string>

namespace brevan::shell {

// Searches `folder` and its subfolders (entries in name order, subfolders where they fall in that
// order) for files that CheckVersionComment accepts, and returns the bare name of the last one
// found; the subfolder part of that match is not kept. Empty when nothing matches. Links are never
// followed, neither to folders nor to files.
std::string FindTaggedProgramFile(const std::string& folder);

// The bare name of the program file the start-up copies out of the folder of `programPath` (the
// running program file). The running file itself when it carries the tag, so that a start never
// hands over to another tagged program that happens to lie beside it; only when it does not (a
// program file stripped of its record) does the tree search of that folder decide. Empty when
// neither finds one.
std::string ProgramFileToCopy(const std::string& programPath);

}  // namespace brevan::shell
