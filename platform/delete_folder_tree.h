// Removes a folder with everything in it, without ever following a symbolic link.
#pragma once

#include <string>

namespace brevan::platform {

// Deletes the folder and its content. A link inside is removed as a link (what it points to is
// left alone), read-only files and folders of ours are removed too, and nothing mounted inside
// (another file system, or a bind mount of a folder of the same one) is entered or changed. A
// missing folder is nothing to do. Refuses a path that is itself a link or not a folder. Returns
// true when the folder no longer exists.
bool DeleteFolderTree(const std::string& folder);

}  // namespace brevan::platform
