// Writing a whole file where another user or a stale link could be waiting under the name: the
// dumps of the console and the identification sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brevan::platform {

enum class FileWrite {
  kDone,
  kOpenFailed,   // could not be created, or the name holds something that must not be replaced
  kWriteFailed,  // opened, but not every byte reached the file
};

// Creates the file or replaces the contents of a regular file of this user with the bytes. A
// symbolic link at the last component is never followed, and nothing but a regular file owned
// by this user with a single name is ever truncated; the checks are made on the descriptor that
// is then written.
FileWrite WriteFileNoFollow(const std::string& path, const std::uint8_t* data, std::size_t length);

}  // namespace brevan::platform
