// Opening a path as it stands on disk: a junction, symbolic link or mount point is opened as
// itself, never as what it leads to. Every decision about a file or folder is made on facts read
// from the handle that is then used, so nothing can be swapped in between.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/windows/owned_handle.h"

namespace brevan::platform::windows_os {

// The path for the system's wide calls, without trailing separators ("C:\" keeps its own).
std::wstring SystemPath(const std::string& path);

// CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT and FILE_FLAG_BACKUP_SEMANTICS (folders open too).
OwnedHandle OpenUnfollowed(const std::wstring& path, DWORD access, DWORD share,
                           DWORD disposition = OPEN_EXISTING);

struct HandleFacts {
  DWORD attributes = 0;
  DWORD volume = 0;  // the volume's serial number
  std::uint64_t size = 0;
};

std::optional<HandleFacts> FactsOf(HANDLE handle);

inline bool IsLink(const HandleFacts& facts) {
  return (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
inline bool IsFolder(const HandleFacts& facts) {
  return (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(facts);
}
inline bool IsPlainFile(const HandleFacts& facts) {
  return (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !IsLink(facts);
}

// Whether the name itself is a reparse point as the folder listing shows it. Wine opens a Unix
// symbolic link's target even when asked not to, and shows the link only here; this check comes
// on top of the one on the handle, never instead of it.
bool NameIsLink(const std::wstring& path);

// Whether `entry` holds the entry `name` of the open `folder` itself, judged by the paths the
// system gives for both handles. False when it holds something else: Wine resolves a Unix link
// to a file on open and shows neither a reparse point nor a link anywhere, only here.
bool HandleIsEntry(HANDLE entry, HANDLE folder, const std::wstring& name);
// The same for a path: its folder, reached the ordinary way, is opened to compare with.
bool HandleIsPath(HANDLE entry, const std::wstring& path);

// A plain file on disk as the handle to `path` shows it: not a folder, link, pipe or device.
bool IsPlainDiskFile(HANDLE file, const std::wstring& path);

// Marks the object behind the handle for deletion (a link goes, not its target); it disappears
// when the last handle to it closes. A read-only mark is taken off first. The handle needs DELETE
// and FILE_WRITE_ATTRIBUTES access.
bool MarkForDeletion(HANDLE handle, const HandleFacts& facts);

}  // namespace brevan::platform::windows_os
