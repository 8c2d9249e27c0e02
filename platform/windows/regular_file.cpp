#include "platform/regular_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/bounded_read.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace brevan::platform {

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& data,
                     std::string& why) {
  data.clear();
  if (path.empty()) {
    why = "no file named";
    return false;
  }
  const windows_os::OwnedHandle file(::CreateFileW(
      windows_os::WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    why = windows_os::WindowsErrorText(::GetLastError());
    return false;
  }
  // A folder does not open here; a device or a pipe does, and is not a file on disk.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    why = "not a regular file";
    return false;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) {
    why = windows_os::WindowsErrorText(::GetLastError());
    return false;
  }
  return ReadBounded(
      static_cast<std::size_t>(std::min<std::uint64_t>(size.QuadPart, maxBytes + 1)), maxBytes,
      [&](std::uint8_t* p, std::size_t n) -> long long {
        DWORD got = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        if (::ReadFile(file.get(), p, chunk, &got, nullptr)) return got;
        why = windows_os::WindowsErrorText(::GetLastError());
        return -1;
      },
      data, why);
}

}  // namespace brevan::platform
