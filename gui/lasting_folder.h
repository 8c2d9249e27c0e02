// The folder the files a technician keeps go to: the console's dumps and list, the information
// window's log. The desktop program runs from a working copy in the temporary folder, which the
// next start deletes, so these never go there: they go where the user started the program
// (handed to the working copy in kStartFolderVariable), else to the user's documents folder.
#pragma once

#include <string>

namespace brevan::gui {

// Set by the start that hands over to the working copy: the folder it was started from.
inline constexpr char kStartFolderVariable[] = "BREVAN_START_FOLDER";

// Records the current directory as the start folder for a working copy about to be started,
// unless an earlier start recorded one already.
void RecordStartFolder();

// The folder itself, absolute, without a trailing separator: the recorded start folder, else the
// current directory, when it is a writable folder outside the working folder; else the documents
// folder (made when missing), else the home folder.
std::string LastingFolder(const std::string& workingFolder);

}  // namespace brevan::gui
