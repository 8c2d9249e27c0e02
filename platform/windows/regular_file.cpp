#include "platform/regular_file.h"

#include <windows.h>

#include <algorithm>
#include <new>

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
  const auto stated = static_cast<std::uint64_t>(size.QuadPart);
  try {
    if (rules.length == FileLength::kAsStated) {
      if (stated > rules.maxBytes) {
        why = "larger than " + std::to_string(rules.maxBytes) + " bytes";
        return FileRead::kReadFailed;
      }
      data.resize(static_cast<std::size_t>(stated));
      for (std::size_t done = 0; done < data.size();) {
        const long long got = ReadSome(file.get(), data.data() + done, data.size() - done, why);
        if (got <= 0) {
          if (got == 0) why = "shorter than it was";
          data.clear();
          return FileRead::kReadFailed;
        }
        done += static_cast<std::size_t>(got);
      }
      return FileRead::kDone;
    }
    const bool read = ReadBounded(
        static_cast<std::size_t>(std::min<std::uint64_t>(stated, rules.maxBytes + 1)),
        rules.maxBytes,
        [&](std::uint8_t* p, std::size_t n) { return ReadSome(file.get(), p, n, why); }, data, why);
    return read ? FileRead::kDone : FileRead::kReadFailed;
  } catch (const std::bad_alloc&) {
    // A file too large for memory is a read that failed, not an exception.
    data.clear();
    data.shrink_to_fit();
    why = "not enough memory";
    return FileRead::kReadFailed;
  }
}

}  // namespace brevan::platform
