// Windows: the record is the program file's version resource, read with the version API.
#include "platform/version_resource.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/windows/wide_text.h"

namespace brevan::platform {

std::optional<std::string> ReadVersionResourceComments(const std::string& path) {
  const std::wstring file = platform::windows_os::WideFromUtf8(path);
  // Links are not followed: only a plain file of ours counts.
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return std::nullopt;
  }
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<char> record(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return std::nullopt;
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(record.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    return std::nullopt;
  }
  char key[64];
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\Comments", translations[0].language,
                translations[0].codePage);
  char* value = nullptr;
  if (!::VerQueryValueA(record.data(), key, reinterpret_cast<void**>(&value), &length) || !value) {
    return std::string();
  }
  // The length counts characters and may include the terminator.
  std::string comments(value, length);
  if (const auto end = comments.find('\0'); end != std::string::npos) comments.resize(end);
  return comments;
}

}  // namespace brevan::platform
