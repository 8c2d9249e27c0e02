// Opening a file of ours below a shared temporary folder, checked one descriptor at a time.
#pragma once

#include <string>
#include <vector>

namespace brevan::platform::linux_os {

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

}  // namespace brevan::platform::linux_os
