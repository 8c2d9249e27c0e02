// A private folder for the targets that work on files, made once per process and removed when it
// ends, so parallel fuzzing jobs and test runs never share a file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace brevan::fuzz {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevan-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Ready() const { return !root_.empty(); }
  // A path inside the folder.
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  const std::filesystem::path& Root() const { return root_; }

  // Makes `name` an empty folder inside this one, whatever was there before.
  bool FreshFolder(const std::string& name) const {
    std::error_code ec;
    const auto path = root_ / name;
    std::filesystem::remove_all(path, ec);
    return std::filesystem::create_directory(path, ec);
  }

 private:
  std::filesystem::path root_;
};

// The process's one scratch folder.
inline ScratchFolder& Scratch() {
  static ScratchFolder folder;
  return folder;
}

}  // namespace brevan::fuzz
