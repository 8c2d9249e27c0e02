// A private folder under the temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/scratch_path.h"

namespace brevan::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "brevan-test") {
    path_ = MakeScratchFolder(prefix);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace brevan::testing
