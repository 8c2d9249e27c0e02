/*
 * A WorkingFolder holds an open folder descriptor and its path text ending in '/'. Every file
 * operation goes through the descriptor with the *At helpers, so names resolve inside that folder
 * rather than through the path. OpenBase opens a checked base folder, and Rebuild opens a named
 * child of it. A folder with a negative descriptor is not ok, and each operation on it fails.
 */
#include "platform/working_folder.h"

#include <unistd.h>

#include <utility>

#include "platform/linux/folder_at.h"
#include "platform/linux/launch_at.h"
#include "platform/path_text.h"
#include "platform/plain_files.h"

namespace brevan::platform {
namespace {

namespace os = platform::linux_os;

}  // namespace

WorkingFolder::WorkingFolder(WorkingFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

WorkingFolder& WorkingFolder::operator=(WorkingFolder&& other) noexcept {
  // Without this self-move check, the folder would close its own descriptor and then keep it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

WorkingFolder::~WorkingFolder() {
  if (fd_ >= 0) ::close(fd_);
}

WorkingFolder WorkingFolder::OpenBase(const std::string& path, std::string& why) {
  WorkingFolder folder;
  folder.fd_ = os::OpenCheckedBaseFolder(path, why);
  // The path is set only on success; on failure OpenCheckedBaseFolder has filled `why`.
  if (folder.fd_ >= 0) folder.path_ = platform::WithoutTrailingSlash(path) + "/";
  return folder;
}

bool WorkingFolder::ok() const {
  return fd_ >= 0;
}

WorkingFolder::Claim WorkingFolder::Rebuild(const std::string& name, WorkingFolder& child,
                                            std::string& why) const {
  // Reset first, so the child is not ok on any failure, and a descriptor it held before is closed.
  child = WorkingFolder();
  if (!ok()) return Claim::kFailed;
  int fd = -1;
  switch (os::RebuildFolderAt(fd_, name, fd, why)) {
    case os::FolderClaim::kReady:
      child.fd_ = fd;
      // For example, "/base/" plus "job" gives "/base/job/".
      child.path_ = path_ + name + "/";
      return Claim::kReady;
    // Kept apart from kFailed so callers can tell the two cases; the child stays empty.
    case os::FolderClaim::kForeign:
      return Claim::kForeign;
    case os::FolderClaim::kFailed:
      break;
  }
  return Claim::kFailed;
}

bool WorkingFolder::CopyIn(const std::string& source, const std::string& name,
                           std::uint32_t mode) const {
  // The source is read by its path, not through the descriptor, and a failed read returns false.
  const auto data = ReadWholeFile(source);
  return ok() && data && os::CreateFileAt(fd_, name, *data, mode);
}

bool WorkingFolder::Write(const std::string& name, std::span<const std::uint8_t> data,
                          std::uint32_t mode) const {
  return ok() && os::WriteFileAt(fd_, name, data, mode);
}

std::optional<std::vector<std::uint8_t>> WorkingFolder::Read(const std::string& name) const {
  if (!ok()) return std::nullopt;
  return os::ReadFileAt(fd_, name);
}

bool WorkingFolder::HasFile(const std::string& name) const {
  return ok() && os::IsFileAt(fd_, name);
}

bool WorkingFolder::Launch(const std::string& name, const std::vector<std::string>& arguments,
                           std::string& why) const {
  if (!ok()) {
    why = "no folder";
    return false;
  }
  return os::LaunchOwnProgramAt(fd_, path_, name, arguments, why);
}

}  // namespace brevan::platform
