/*
 * Opens the folder by path without following a link, reads its sorted entries with ListAt, and
 * turns each into a name with folder and regular-file flags; any failure gives an empty list.
 */
#include "platform/folder_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/folder_at.h"
#include "platform/path_text.h"

namespace brevan::platform {

std::vector<ListedEntry> ListFolder(const std::string& folder) {
  std::vector<ListedEntry> listed;
  // The folder itself is not a link either.
  const int fd = ::open(WithoutTrailingSlash(folder).c_str(), linux_os::kFolderOpenFlags);
  if (fd < 0) return listed;
  std::vector<linux_os::EntryAt> entries;
  const bool read = linux_os::ListAt(fd, entries);
  ::close(fd);
  if (!read) return listed;
  for (const linux_os::EntryAt& entry : entries) {
    // Entries describe links as links, so a link to a folder is listed as neither a folder nor a
    // file.
    listed.push_back({entry.name, S_ISDIR(entry.info.st_mode), S_ISREG(entry.info.st_mode)});
  }
  return listed;
}

}  // namespace brevan::platform
