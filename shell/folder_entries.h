// Lists a folder without following symbolic links: the folder itself is opened with O_NOFOLLOW
// and each entry is described as it is, so a link shows up as a link.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace brevan::shell {

struct FolderEntry {
  std::string name;
  struct stat info;  // of the entry itself, never of a link's target
};

// Owns an open folder descriptor.
class OpenFolder {
 public:
  // Opens `path` (or `name` relative to an open folder) as a folder; fails on a link.
  explicit OpenFolder(const std::string& path);
  OpenFolder(const OpenFolder& parent, const std::string& name);
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // The entries except "." and "..", sorted by name so that the order is the same every time.
  // False when the folder cannot be read.
  bool List(std::vector<FolderEntry>& entries) const;

 private:
  int fd_;
};

}  // namespace brevan::shell
