#include "shell/folder_listing.h"

#include "shell/folder_entries.h"

namespace brevan::shell {

std::vector<ListedEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::vector<ListedEntry> listed;
  if (!OpenFolder(folder).List(entries)) return listed;
  for (const FolderEntry& entry : entries) {
    listed.push_back({entry.name, S_ISDIR(entry.info.st_mode), S_ISREG(entry.info.st_mode)});
  }
  return listed;
}

}  // namespace brevan::shell
