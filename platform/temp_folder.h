// The user's temporary folder and the folders of ours inside it.
#pragma once

#include <string>

namespace brevan::platform {

// POSIX systems: TMPDIR when set and not empty, else XDG_RUNTIME_DIR likewise, else /tmp; with a
// trailing "/". Empty when the chosen value is not an absolute path to an existing folder (links to
// a folder are accepted here: the user's own settings may point anywhere), or when that folder
// does not keep our entries ours: it belongs to another user than root or this one, or others may
// write it and it is not sticky.
std::string UserTempFolder(const char* tmpdir, const char* xdgRuntimeDir);
// The same from this process's environment. On Windows: the folder GetTempPath names, with a
// trailing "\\", empty when that is not an existing folder.
std::string UserTempFolder();

// True when `path` is a real folder (not a link, junction or other reparse point) that belongs to
// this user (on Windows: whose owner is the user, or the owner the user's token gives new files).
bool IsOwnFolder(const std::string& path);

// Makes sure `path` is a folder of ours, creating it private (0700; on Windows with the rights it
// inherits from the temporary folder) when missing. False when it
// is a link, not a folder, belongs to someone else, or cannot be created.
bool ClaimOwnFolder(const std::string& path);

}  // namespace brevan::platform
