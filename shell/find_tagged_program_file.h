// Finds the program file of ours in a folder tree by its version record.
#pragma once

#include <string>

namespace brevan::shell {

// Searches `folder` and its subfolders (entries in name order, subfolders where they fall in that
// order) for files that CheckVersionComment accepts, and returns the bare name of the last one
// found; the subfolder part of that match is not kept. Empty when nothing matches. Links are never
// followed, neither to folders nor to files.
std::string FindTaggedProgramFile(const std::string& folder);

}  // namespace brevan::shell
