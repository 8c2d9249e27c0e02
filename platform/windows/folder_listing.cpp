// The folder listing over the system's search calls. An entry the listing marks as a reparse
// point (junction, link, mount point) is neither folder nor file.
#include "platform/folder_listing.h"

#include <windows.h>

#include <algorithm>

#include "platform/path_text.h"
#include "platform/windows/wide_text.h"

namespace brevan::platform {

std::vector<ListedEntry> ListFolder(const std::string& folder) {
  std::vector<ListedEntry> entries;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = platform::windows_os::WideFromUtf8(platform::JoinPath(folder, "*"));
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = platform::windows_os::Utf8FromWide(found.cFileName);
    if (name == "." || name == "..") continue;
    const DWORD attributes = found.dwFileAttributes;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries.push_back({name, folder && !link, !folder && !link});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace brevan::platform
