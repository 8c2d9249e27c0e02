// A folder only this user can use, for the program's local sockets.
#pragma once

#include <string>

namespace brevan::platform::linux_os {

// XDG_RUNTIME_DIR when it is an absolute path to a real folder (not a link) owned by this user
// and closed to everybody else; otherwise "brevan-inside-<uid>" in the temporary folder (TMPDIR,
// else /tmp), made with mode 0700 when missing and used only when it passes the same checks,
// and only in a temporary folder that keeps it ours (see KeepsOurEntries: sticky, or closed to
// others).
// Empty when neither can be had: a socket is then better not used at all than used where
// another user could reach it.
std::string UserRuntimeFolder();

// Whether `path` is a folder (not a link to one) owned by this user with no access for group
// or others.
bool IsPrivateFolder(const std::string& path);

}  // namespace brevan::platform::linux_os
