// Work done inside a folder held open by its descriptor: every step names an entry of that very
// folder, never a path, so a folder renamed away or swapped for a link meanwhile is not what gets
// changed. No link is ever followed and nothing mounted is ever entered.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brevan::platform::linux_os {

// Names the process's working directory where a folder descriptor is asked for: a relative
// name is then a path as the system resolves it.
inline constexpr int kCurrentFolder = AT_FDCWD;

// Opens a folder as it stands (O_NOFOLLOW: a link there fails). Close-on-exec.
inline constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// An entry of an open folder, described as it is: a link shows up as a link.
struct EntryAt {
  std::string name;
  struct stat info;  // of the entry itself, never of a link's target
};

// The entries of the open folder except "." and "..", sorted by name so that the order is the
// same every time. False when the folder cannot be read.
bool ListAt(int folderFd, std::vector<EntryAt>& entries);

// Opens `path` as a folder (following links: it is the user's own setting) and checks, on the
// descriptor returned, that it keeps what this user puts in it (KeepsOurEntries). -1 with `why`
// otherwise. Close-on-exec.
int OpenCheckedBaseFolder(const std::string& path, std::string& why);

// How making a folder of ours inside an open folder went.
enum class FolderClaim {
  kReady,    // `fd` holds the folder, ours and closed to others
  kForeign,  // something not ours stands there (a link, a file, another user's folder, a mount)
  kFailed,   // the system refused (no space, no permission, ...)
};

// Makes `name` in the open folder `parentFd` a fresh, private (0700) folder of ours: an old folder
// of ours there is first removed with its content (RemoveTreeAt; what cannot be removed stays and
// is reused), then the folder is made when missing, opened without following a link, and checked
// on that descriptor: a folder of this user, closed to writing by group and others, on the same
// mount as its parent. On kReady `fd` is its descriptor (close-on-exec), else -1 with `why`.
FolderClaim RebuildFolderAt(int parentFd, const std::string& name, int& fd, std::string& why);

// Removes `name` in the open folder `parentFd` with everything in it. A link is removed as a link,
// read-only files and folders of ours are removed too, and nothing on another mount than the
// parent's is entered or changed. Missing is nothing to do. Refuses (false) when `name` is a link
// or not a folder. True when `name` no longer exists.
bool RemoveTreeAt(int parentFd, const std::string& name);

// RemoveTreeAt for the last component of `path` (a trailing "/" is ignored), in its parent folder
// as found by path. False for a path that names no entry of a folder (empty, ".", "..").
bool RemoveTree(const std::string& path);

// Whether `name` in the open folder is a regular file (a link is not).
bool IsFileAt(int folderFd, const std::string& name);

// The whole regular file `name` (a path relative to `folderFd`, which may be AT_FDCWD), opened
// without following a link at its last component; nothing when missing, not a regular file, a
// link, larger than kMaxWholeFileSize or unreadable.
std::optional<std::vector<std::uint8_t>> ReadFileAt(int folderFd, const std::string& name);

// Creates or truncates the file `name` (no link followed at the last component) and writes the
// bytes; the file ends up with exactly `mode`. False on any failure.
bool WriteFileAt(int folderFd, const std::string& name, std::span<const std::uint8_t> data,
                 mode_t mode);

// Writes a file `name` that must not exist yet (a link there counts as existing); a partly written
// one is removed again. False on any failure.
bool CreateFileAt(int folderFd, const std::string& name, std::span<const std::uint8_t> data,
                  mode_t mode);

}  // namespace brevan::platform::linux_os
