// Whole-file reads and writes on handles opened without following reparse points; the mode a
// caller gives has no meaning here and is not used.
#include "shell/plain_files.h"

#include <windows.h>

#include "shell/windows/unfollowed_handle.h"

namespace brevan::shell {
namespace {

using windows_os::FactsOf;
using windows_os::OpenUnfollowed;
using windows_os::OwnedHandle;
using windows_os::SystemPath;

constexpr DWORD kChunk = 1 << 20;

bool WriteAll(HANDLE file, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const DWORD part = data.size() < kChunk ? static_cast<DWORD>(data.size()) : kChunk;
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), part, &written, nullptr) || written == 0) return false;
    data = data.subspan(written);
  }
  return true;
}

// A plain file on disk: not a folder, link, pipe or device.
bool IsPlainDiskFile(HANDLE file, const std::wstring& name) {
  const auto facts = FactsOf(file);
  return facts && windows_os::IsPlainFile(*facts) && ::GetFileType(file) == FILE_TYPE_DISK &&
         !windows_os::NameIsLink(name) && windows_os::HandleIsPath(file, name);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  // A running program file may be read while it runs; nobody may write to it meanwhile.
  const std::wstring name = SystemPath(path);
  const OwnedHandle file = OpenUnfollowed(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
  if (!file.ok() || !IsPlainDiskFile(file.get(), name)) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > kMaxWholeFileSize) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size.QuadPart));
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t left = data.size() - done;
    DWORD got = 0;
    if (!::ReadFile(file.get(), data.data() + done,
                    left < kChunk ? static_cast<DWORD>(left) : kChunk, &got, nullptr) ||
        got == 0) {
      return std::nullopt;
    }
    done += got;
  }
  return data;
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data, mode_t) {
  // Opened (or created) as it stands and checked before anything is truncated: a link or folder
  // planted under the name is refused, never written through.
  const std::wstring name = SystemPath(path);
  if (windows_os::NameIsLink(name)) return false;
  const OwnedHandle file =
      OpenUnfollowed(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, OPEN_ALWAYS);
  if (!file.ok() || !IsPlainDiskFile(file.get(), name)) return false;
  if (!::SetEndOfFile(file.get())) return false;
  // A late write error shows up in the flush.
  return WriteAll(file.get(), data) && ::FlushFileBuffers(file.get());
}

bool CopyFileExclusive(const std::string& source, const std::string& target, mode_t) {
  const auto data = ReadWholeFile(source);
  if (!data) return false;
  // CREATE_NEW fails on anything already there, a link included.
  const OwnedHandle file = OpenUnfollowed(
      SystemPath(target), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
      CREATE_NEW);
  if (!file.ok()) return false;
  if (WriteAll(file.get(), *data) && ::FlushFileBuffers(file.get())) return true;
  // A partial copy goes again, through the handle it was written on.
  if (const auto facts = FactsOf(file.get())) windows_os::MarkForDeletion(file.get(), *facts);
  return false;
}

}  // namespace brevan::shell
