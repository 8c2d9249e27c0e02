/*
 * Keeps program state under the local application data folder: the folder is made on demand, files
 * are created new and written through to disk, listed by suffix and removed without following
 * links. Paths arrive as UTF-8 and reach the system as wide text.
 */
#include "platform/state_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_text.h"

namespace brevan::platform {
namespace {

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(windows_os::WideFromUtf8(utf8));
}

}  // namespace

std::string ProgramStateFolder(std::string& why) {
  const char* local = std::getenv("LOCALAPPDATA");
  if (!local || !*local) {
    why = "LOCALAPPDATA names no folder";
    return {};
  }
  // create_directories fails quietly when the folder already exists; the is_directory check that
  // follows decides either way.
  const std::string folder = std::string(local) + "\\Brevan Inside";
  std::error_code ec;
  std::filesystem::create_directories(PathOf(folder), ec);
  if (!std::filesystem::is_directory(PathOf(folder), ec)) {
    why = "cannot make " + folder;
    return {};
  }
  return folder;
}

struct DurableFile::Handle {
  windows_os::OwnedHandle file;
};

DurableFile::DurableFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
DurableFile::~DurableFile() = default;

std::unique_ptr<DurableFile> DurableFile::Create(const std::string& path, std::string& why) {
  // CREATE_NEW: never an existing name; FILE_FLAG_OPEN_REPARSE_POINT: never through a link.
  auto handle = std::make_unique<Handle>();
  handle->file.Reset(::CreateFileW(windows_os::WideFromUtf8(path).c_str(), GENERIC_WRITE, 0,
                                   nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle->file.ok()) {
    why = "cannot create " + path;
    return nullptr;
  }
  return std::unique_ptr<DurableFile>(new DurableFile(std::move(handle)));
}

bool DurableFile::AppendDurably(const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so each call writes at most 1 GiB: a 3 GiB buffer takes at
    // least three calls.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    // A write of zero bytes counts as failure, so the loop cannot spin without making progress.
    if (!::WriteFile(handle_->file.get(), data + done, chunk, &written, nullptr) || !written) {
      return false;
    }
    done += written;
  }
  return ::FlushFileBuffers(handle_->file.get()) != 0;
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), ec)) {
    const std::string name = windows_os::Utf8FromWide(entry.path().filename().wstring());
    // The name must be strictly longer than the suffix: with suffix ".state", a file named just
    // ".state" is left out.
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        entry.is_regular_file(ec) && !entry.is_symlink(ec)) {
      paths.push_back(windows_os::Utf8FromWide(entry.path().wstring()));
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool RemoveFileOnly(const std::string& path) {
  std::error_code ec;
  const auto p = PathOf(path);
  // symlink_status looks at the name itself, so a link to a folder is removed as a link while a
  // real folder is refused.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(p, ec))) return false;
  std::filesystem::remove(p, ec);
  // True when nothing is left under the name, including when nothing was there to begin with.
  return !std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace brevan::platform
