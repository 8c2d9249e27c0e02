// Whole-file writes on handles opened without following reparse points; the mode a caller gives
// has no meaning here and is not used.
#include "platform/plain_files.h"

#include <windows.h>

#include "platform/windows/unfollowed_handle.h"

namespace brevan::platform {
namespace {

using windows_os::FactsOf;
using windows_os::IsPlainDiskFile;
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

}  // namespace

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data, std::uint32_t) {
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

bool CopyFileExclusive(const std::string& source, const std::string& target, std::uint32_t) {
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

}  // namespace brevan::platform
