// A path of the build tree as Windows programs under Wine see it: drive Z: is the root.
#pragma once

#include <string>

namespace brevan::testing {

inline std::string WinePath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

}  // namespace brevan::testing
