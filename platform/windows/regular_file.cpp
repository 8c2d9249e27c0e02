#include "platform/regular_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/bounded_read.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/unfollowed_handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace brevan::platform {
namespace {

using windows_os::OwnedHandle;

constexpr DWORD kChunk = 1 << 20;

// Opens the file as the rules say and checks it is a file on disk; why says otherwise.
OwnedHandle OpenToRead(const std::string& path, FinalLink link, std::string& why) {
  if (link == FinalLink::kRefuse) {
    // A running program file may be read while it runs; nobody may write to it meanwhile.
    const std::wstring name = windows_os::SystemPath(path);
    OwnedHandle file =
        windows_os::OpenUnfollowed(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (!file.ok()) {
      why = windows_os::WindowsErrorText(::GetLastError());
    } else if (!windows_os::IsPlainDiskFile(file.get(), name)) {
      why = "not a regular file";
      file.Reset();
    }
    return file;
  }
  OwnedHandle file(::CreateFileW(windows_os::WideFromUtf8(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    why = windows_os::WindowsErrorText(::GetLastError());
  } else if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    // A folder does not open here; a device or a pipe does, and is not a file on disk.
    why = "not a regular file";
    file.Reset();
  }
  return file;
}

long long ReadSome(HANDLE file, std::uint8_t* p, std::size_t n, std::string& why) {
  DWORD got = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(n, kChunk));
  if (::ReadFile(file, p, chunk, &got, nullptr)) return got;
  why = windows_os::WindowsErrorText(::GetLastError());
  return -1;
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, const FileReadRules& rules,
                       std::vector<std::uint8_t>& data, std::string& why) {
  data.clear();
  if (path.empty()) {
    why = "no file named";
    return FileRead::kOpenFailed;
  }
  const OwnedHandle file = OpenToRead(path, rules.link, why);
  if (!file.ok()) return FileRead::kOpenFailed;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
    why = windows_os::WindowsErrorText(::GetLastError());
    return FileRead::kReadFailed;
  }
  return ReadByRules(
      static_cast<std::uint64_t>(size.QuadPart), rules,
      [&](std::uint8_t* p, std::size_t n) { return ReadSome(file.get(), p, n, why); }, data, why);
}

}  // namespace brevan::platform
