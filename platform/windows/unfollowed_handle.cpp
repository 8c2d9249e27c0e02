/*
 * Opens paths without following links and checks handles against paths. SystemPath shapes the
 * name, OpenUnfollowed opens it and FactsOf reads its attributes. HandleIsEntry and HandleIsPath
 * compare the system's final path for the handle with the one expected, so a file reached through
 * a link that the open did not show is caught.
 */
#include "platform/windows/unfollowed_handle.h"

#include "platform/windows/wide_text.h"

namespace brevan::platform::windows_os {

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = platform::windows_os::WideFromUtf8(path);
  const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // Trailing separators go unless the one before is a drive colon: "C:\temp\\" becomes "C:\temp",
  // while "C:\" and a lone separator stay as they are.
  while (wide.size() > 1 && isSeparator(wide.back()) && wide[wide.size() - 2] != L':') {
    wide.pop_back();
  }
  return wide;
}

OwnedHandle OpenUnfollowed(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  return OwnedHandle(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr));
}

std::optional<HandleFacts> FactsOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  HandleFacts facts;
  facts.attributes = info.dwFileAttributes;
  facts.volume = info.dwVolumeSerialNumber;
  facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return facts;
}

namespace {

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int round = 0; round < 2; ++round) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    // On success the length excludes the terminator and fits the buffer. When the buffer is too
    // small, the call returns the size needed including the terminator, so the second round
    // allocates that much; a path that grows again in between gives an empty result.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.assign(length + 1, L'\0');
  }
  return {};
}

}  // namespace

bool HandleIsEntry(HANDLE entry, HANDLE folder, const std::wstring& name) {
  std::wstring expected = FinalPath(folder);
  const std::wstring actual = FinalPath(entry);
  if (expected.empty() || actual.empty() || name.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += name;
  // Both paths come from the same call with the same flags, so they share one form and are
  // compared ordinally, ignoring case.
  return ::CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), actual.c_str(),
                                static_cast<int>(actual.size()), TRUE) == CSTR_EQUAL;
}

bool HandleIsPath(HANDLE entry, const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/");
  std::wstring folderPath = separator == std::wstring::npos ? L"." : path.substr(0, separator);
  // A drive or root prefix gets its separator back: "C:\x.exe" splits into folder "C:\" and name
  // "x.exe". A name without separators is looked up in ".".
  if (folderPath.empty() || folderPath.back() == L':') folderPath += L'\\';
  const std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
  // The folders on the way may be links of the user's own (a program folder behind a junction);
  // only the last component has to be the entry itself.
  const OwnedHandle folder(::CreateFileW(folderPath.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
  return folder.ok() && HandleIsEntry(entry, folder.get(), name);
}

bool NameIsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MarkForDeletion(HANDLE handle, const HandleFacts& facts) {
  if (facts.attributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = facts.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    // In FILE_BASIC_INFO a zero field means unchanged, so when no other attribute is left
    // FILE_ATTRIBUTE_NORMAL is set instead. The zero times leave the timestamps as they are.
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return false;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool IsPlainDiskFile(HANDLE file, const std::wstring& path) {
  const auto facts = FactsOf(file);
  return facts && IsPlainFile(*facts) && ::GetFileType(file) == FILE_TYPE_DISK &&
         !NameIsLink(path) && HandleIsPath(file, path);
}

}  // namespace brevan::platform::windows_os
