// Deleting a folder tree on handles opened without following reparse points: a junction or link
// inside is removed as itself, a folder on another volume is neither entered nor removed.
#include "platform/delete_folder_tree.h"

#include <windows.h>

#include <vector>

#include "platform/windows/unfollowed_handle.h"

namespace brevan::platform {
namespace {

using windows_os::FactsOf;
using windows_os::HandleFacts;
using windows_os::OpenUnfollowed;
using windows_os::OwnedHandle;

constexpr int kMaxDepth = 128;
constexpr DWORD kAccess =
    DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
// Nobody may rename or delete a folder while it is open here, so the path of every entry opened
// below still leads through the folders already checked.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct Listed {
  std::wstring name;
  bool link;  // the listing shows a reparse point
};

// The entries of an open folder, "." and ".." left out. False when it cannot be read.
bool List(HANDLE folder, std::vector<Listed>& entries) {
  alignas(8) static thread_local BYTE buffer[64 * 1024];
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) {
      return ::GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        entries.push_back(
            {std::move(name), (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
      }
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

bool EmptyFolder(HANDLE folder, const std::wstring& path, DWORD volume, int depth) {
  std::vector<Listed> entries;
  if (depth > kMaxDepth || !List(folder, entries)) return false;
  bool allGone = true;
  for (const Listed& listed : entries) {
    const std::wstring& name = listed.name;
    const OwnedHandle entry = OpenUnfollowed(path + L'\\' + name, kAccess, kShare);
    const auto facts = entry.ok() ? FactsOf(entry.get()) : std::nullopt;
    // A link the handle does not show as one, or a handle that holds another path than the
    // entry's, was followed (Wine does that with Unix links): what the handle holds is the
    // target, which is left alone, and so is the link.
    if (!facts || (listed.link && !windows_os::IsLink(*facts)) ||
        !windows_os::HandleIsEntry(entry.get(), folder, name)) {
      allGone = false;
      continue;
    }
    if (windows_os::IsFolder(*facts)) {
      // Another volume mounted in here is not ours to empty.
      if (facts->volume != volume ||
          !EmptyFolder(entry.get(), path + L'\\' + name, volume, depth + 1)) {
        allGone = false;
        continue;
      }
    }
    // Files, and junctions and links as themselves.
    allGone = windows_os::MarkForDeletion(entry.get(), *facts) && allGone;
  }
  return allGone;
}

}  // namespace

bool DeleteFolderTree(const std::string& folder) {
  const std::wstring path = windows_os::SystemPath(folder);
  {
    const OwnedHandle top = OpenUnfollowed(path, kAccess, kShare);
    if (!top.ok()) {
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    const auto facts = FactsOf(top.get());
    if (!facts || !windows_os::IsFolder(*facts) || windows_os::NameIsLink(path)) return false;
    if (!EmptyFolder(top.get(), path, facts->volume, 0)) return false;
    if (!windows_os::MarkForDeletion(top.get(), *facts)) return false;
  }
  return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace brevan::platform
