// Small path helpers: joining a folder and a name, the folder of a path.
#pragma once

#include <string>
#include <string_view>

namespace brevan::platform {

// The separator paths are built with, and the ones a path may hold (Windows takes both).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

inline bool IsPathSeparator(char c) {
  return kPathSeparators.find(c) != std::string_view::npos;
}

// folder + separator + name, without doubling a separator the folder already ends with.
inline std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || !IsPathSeparator(path.back())) path += kPathSeparator;
  path += name;
  return path;
}

// The folder part of a path with its trailing separator ("/opt/bi/" for "/opt/bi/prog"); empty
// for a bare name.
inline std::string FolderOf(std::string_view path) {
  const auto slash = path.find_last_of(kPathSeparators);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The path without trailing separators ("/" stays "/"). lstat and O_NOFOLLOW look at the last
// component only when there is no trailing "/": "link/" names whatever the link points to.
inline std::string WithoutTrailingSlash(std::string_view path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) path.remove_suffix(1);
  return std::string(path);
}

}  // namespace brevan::platform
