// On Windows the folders are named by path; every step opens what it acts on without following
// a reparse point and checks it there (see unfollowed_handle.h).
#include "platform/working_folder.h"

#include <utility>

#include "platform/delete_folder_tree.h"
#include "platform/path_kind.h"
#include "platform/path_text.h"
#include "platform/plain_files.h"
#include "platform/process.h"
#include "platform/temp_folder.h"

namespace brevan::platform {

WorkingFolder::WorkingFolder(WorkingFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

WorkingFolder& WorkingFolder::operator=(WorkingFolder&& other) noexcept {
  path_ = std::move(other.path_);
  fd_ = std::exchange(other.fd_, -1);
  return *this;
}

WorkingFolder::~WorkingFolder() = default;

WorkingFolder WorkingFolder::OpenBase(const std::string& path, std::string& why) {
  WorkingFolder folder;
  if (KindOf(platform::WithoutTrailingSlash(path)) == PathKind::kMissing) {
    why = path + ": not found";
    return folder;
  }
  folder.path_ = platform::WithoutTrailingSlash(path) + platform::kPathSeparator;
  return folder;
}

bool WorkingFolder::ok() const {
  return !path_.empty();
}

WorkingFolder::Claim WorkingFolder::Rebuild(const std::string& name, WorkingFolder& child,
                                            std::string& why) const {
  child = WorkingFolder();
  if (!ok()) return Claim::kFailed;
  const std::string folder = path_ + name;
  if (KindOf(folder) != PathKind::kMissing) {
    if (!IsOwnFolder(folder)) {
      why = folder + " is not our folder";
      return Claim::kForeign;
    }
    DeleteFolderTree(folder);
  }
  if (!ClaimOwnFolder(folder)) {
    why = "cannot use folder: " + folder;
    return KindOf(folder) == PathKind::kMissing ? Claim::kFailed : Claim::kForeign;
  }
  child.path_ = folder + platform::kPathSeparator;
  return Claim::kReady;
}

bool WorkingFolder::CopyIn(const std::string& source, const std::string& name,
                           std::uint32_t mode) const {
  return ok() && CopyFileExclusive(source, path_ + name, mode);
}

bool WorkingFolder::Write(const std::string& name, std::span<const std::uint8_t> data,
                          std::uint32_t mode) const {
  return ok() && WriteWholeFile(path_ + name, data, mode);
}

std::optional<std::vector<std::uint8_t>> WorkingFolder::Read(const std::string& name) const {
  if (!ok()) return std::nullopt;
  return ReadWholeFile(path_ + name);
}

bool WorkingFolder::HasFile(const std::string& name) const {
  return ok() && KindOf(path_ + name) == PathKind::kFile;
}

bool WorkingFolder::Launch(const std::string& name, const std::vector<std::string>& arguments,
                           std::string& why) const {
  if (!ok()) {
    why = "no folder";
    return false;
  }
  const std::string folder = platform::WithoutTrailingSlash(path_);
  const std::string parent = platform::FolderOf(folder);
  return platform::LaunchOwnProgram(parent, {folder.substr(parent.size())}, name, arguments, path_,
                                    why);
}

}  // namespace brevan::platform
