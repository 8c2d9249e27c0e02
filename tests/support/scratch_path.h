// A new folder under the temporary folder that no one else made: created under a random name,
// and only this user may enter it.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace brevan::testing {

inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
  static std::mt19937_64 names{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "-%012llx",
                  static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFull));
    const std::filesystem::path path = base / (prefix + suffix);
    std::error_code ec;
    // False when the name is taken: a folder someone else made is never used.
    if (std::filesystem::create_directory(path, ec)) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      return path;
    }
  }
  return {};
}

}  // namespace brevan::testing
