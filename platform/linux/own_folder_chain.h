// Opening a program file through folders that nobody else may change, checked one descriptor at
// a time: a file of ours below a shared temporary folder, or a program of root's or ours.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace brevan::platform::linux_os {

// Whether a folder, as stat describes it, keeps what this user puts in it: owned by root or by
// this user, and closed to writing by group and others or sticky (as /tmp is), so that nobody else
// can rename or remove an entry of ours and put theirs in its place. `why` names `what` and says
// what it is not.
bool KeepsOurEntries(const struct stat& st, const std::string& what, std::string& why);

// Opens `name` inside the folders `chain` below `base` (base/chain[0]/chain[1]/.../name) and
// returns its descriptor (close-on-exec), or -1 with `why` saying what stood in the way and
// `missing` telling whether that was only a file or folder that is not there.
// `base` must be a folder that is ours or has the sticky bit, so nobody else can rename what we
// keep in it. Every folder of `chain` is opened from the one before without following a link,
// and must be ours and closed to writing by group and others; the file likewise must be a
// regular file of ours, not a link, writable by nobody else. Each check is made on the very
// descriptor that is then used, so a rename or a planted file between the checks is caught.
int OpenInOwnFolders(const std::string& base, const std::vector<std::string>& chain,
                     const std::string& name, std::string& why, bool& missing);

// Opens the file `name` of the open folder `folderFd` as OpenInOwnFolders opens its file: not
// through a link, a regular file of ours that nobody else may write, checked on the descriptor
// returned (close-on-exec). -1 with `why` (naming `shownAs`) and `missing` otherwise.
int OpenOwnFileAt(int folderFd, const std::string& name, const std::string& shownAs,
                  std::string& why, bool& missing);

// Opens the program file at the absolute `path` to run it, trusting only what root or this user
// could have put there. Every folder from the root down is opened from the one above without
// following a link and must belong to root or to this user and be closed to writing by group and
// others; a folder above the file's own may instead have the sticky bit (as /tmp has), which
// keeps others from renaming what is ours in it. The file, opened without following a link, must
// be a regular file of root or this user that nobody else may write. Each check is made on the
// descriptor then used. Returns the file's descriptor (close-on-exec), or -1 with `why` saying
// what stood in the way and `missing` telling whether that was only a file or folder that is not
// there.
int OpenTrustedProgram(const std::string& path, std::string& why, bool& missing);

}  // namespace brevan::platform::linux_os
