/*
 * Finds or makes the program's state folder, creates files that are appended and flushed to disk,
 * lists regular files by suffix, and removes files. ProgramStateFolder picks a base from
 * XDG_STATE_HOME or HOME, makes any missing folders, and returns the folder only when
 * IsPrivateFolder accepts it. A DurableFile owns one descriptor through its Handle and closes it
 * when destroyed. FilesEndingWith returns full paths in sorted order.
 */
#include "platform/state_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/fd_io.h"
#include "platform/linux/runtime_folder.h"

namespace brevan::platform {
namespace {

constexpr char kProgramFolder[] = "brevan-inside";

// Makes each missing folder of an absolute path; folders made here are for this user alone.
void MakeFolders(const std::string& path) {
  // The search starts at index 1 to skip the root's slash, and the last pass uses npos, which
  // yields the whole path: "/a/b" makes "/a", then "/a/b". mkdir errors are ignored because the
  // caller's check decides.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    (void)::mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

std::string ProgramStateFolder(std::string& why) {
  std::string base;
  // Only absolute values count; an empty or relative value falls through to the next choice.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    why = "neither XDG_STATE_HOME nor HOME names a folder";
    return {};
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/" + kProgramFolder;
  MakeFolders(folder);
  // The check runs after making, so a folder that already existed, or was put there by another
  // user, is judged the same way.
  if (!linux_os::IsPrivateFolder(folder)) {
    why = folder + " is not a folder of this user's closed to others";
    return {};
  }
  return folder;
}

struct DurableFile::Handle {
  int fd = -1;
};

DurableFile::DurableFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

DurableFile::~DurableFile() {
  if (handle_ && handle_->fd >= 0) ::close(handle_->fd);
}

std::unique_ptr<DurableFile> DurableFile::Create(const std::string& path, std::string& why) {
  // O_EXCL with O_NOFOLLOW refuses any existing file or link at the path. O_APPEND sends every
  // write to the end.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
  if (fd < 0) {
    why = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  handle->fd = fd;
  return std::unique_ptr<DurableFile>(new DurableFile(std::move(handle)));
}

bool DurableFile::AppendDurably(const std::uint8_t* data, std::size_t size) {
  // Handle is always set by Create. False if the write or the flush fails, though part of the data
  // may already be in the file.
  return linux_os::WriteAll(handle_->fd, data, size) && ::fsync(handle_->fd) == 0;
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> paths;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as one with no matches.
  if (!dir) return paths;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // A name equal to the suffix alone is skipped.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string path = folder + "/" + name;
    struct stat st {};
    // lstat does not follow links, so links and folders are left out.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) paths.push_back(path);
  }
  ::closedir(dir);
  // readdir's order is unspecified; sorting makes it stable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool RemoveFileOnly(const std::string& path) {
  // A file that is already gone counts as removed, so repeated calls succeed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace brevan::platform
