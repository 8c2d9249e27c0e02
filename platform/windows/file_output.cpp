#include "platform/file_output.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_text.h"

namespace brevan::platform {

FileWrite WriteFileNoFollow(const std::string& path, const std::uint8_t* data, std::size_t length) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link or junction under the name is opened itself,
  // never followed; it is then refused below. Not truncated at open: an existing file is only
  // emptied once it has passed the checks.
  const windows_os::OwnedHandle file(
      ::CreateFileW(windows_os::WideFromUtf8(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.ok()) return FileWrite::kOpenFailed;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain =
      ::GetFileType(file.get()) == FILE_TYPE_DISK &&
      ::GetFileInformationByHandle(file.get(), &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
      info.nNumberOfLinks == 1;
  if (!plain || !::SetEndOfFile(file.get())) return FileWrite::kOpenFailed;
  // A file cut off (a full disk, a quota) is removed when its handle closes rather than left
  // looking like a whole one.
  const auto removed = [&] {
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove);
    return FileWrite::kWriteFailed;
  };
  std::size_t done = 0;
  while (done < length) {
    if (!data) return removed();
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
    if (!::WriteFile(file.get(), data + done, chunk, &written, nullptr) || written == 0) {
      return removed();
    }
    done += written;
  }
  if (!::FlushFileBuffers(file.get())) return removed();
  return FileWrite::kDone;
}

}  // namespace brevan::platform
