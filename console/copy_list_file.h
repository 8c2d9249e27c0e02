// The copy-list test's list file: one block number a line. It is read whole, and only when it
// is a regular file of a bounded size, so a FIFO, a device or an endless file named as the list
// never blocks the test or fills the memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brevan::console {

inline constexpr std::size_t kMaxListBytes = std::size_t{1} << 20;

// The file's lines without their line ends; false, with `why` in a few words, when it cannot be
// read or is not a regular file of at most kMaxListBytes bytes.
bool LoadCopyList(const std::string& path, std::vector<std::string>& lines, std::string& why);

}  // namespace brevan::console
