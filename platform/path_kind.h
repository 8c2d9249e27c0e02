// What a path names, looked at without following a link at its last component.
#pragma once

#include <string>

namespace brevan::platform {

enum class PathKind {
  kMissing,  // nothing there, or nothing the system lets us look at
  kFolder,   // a real folder
  kFile,     // a regular file
  kOther,    // a link, junction, device, pipe, or anything unreadable
};

PathKind KindOf(const std::string& path);

}  // namespace brevan::platform
