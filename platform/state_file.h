// Files the program keeps for the user across runs and crashes: the capacity probe's journals,
// in the user's state folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brevan::platform {

// The program's own folder in the user's state folder (XDG_STATE_HOME, else ~/.local/state;
// on Windows the local application data folder), made when missing. Empty, with `why` saying
// so, when it cannot be had or could be reached by another user.
std::string ProgramStateFolder(std::string& why);

// A file that is created new (never an existing name, never through a link) for this user
// alone, and grows only by appends that are on the disk before the call returns.
class DurableFile {
 public:
  // Null, with `why`, when the file cannot be created.
  static std::unique_ptr<DurableFile> Create(const std::string& path, std::string& why);
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // Appends the bytes and returns once they and the file's length have reached the disk.
  bool AppendDurably(const std::uint8_t* data, std::size_t size);

 private:
  struct Handle;
  explicit DurableFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The paths of the regular files in `folder` whose names end with `suffix`, sorted.
std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix);

// Removes a file (never a folder); false when it is still there.
bool RemoveFileOnly(const std::string& path);

}  // namespace brevan::platform
