// A folder's entries as the tree search needs them, read without following links.
#pragma once

#include <string>
#include <vector>

namespace brevan::platform {

struct ListedEntry {
  std::string name;
  bool folder = false;     // a real folder, never a link, junction or mount point
  bool plainFile = false;  // a regular file, never a link
};

// The entries except "." and "..", sorted by name so that the order is the same every time;
// empty when the folder cannot be read.
std::vector<ListedEntry> ListFolder(const std::string& folder);

}  // namespace brevan::platform
