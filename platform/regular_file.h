// Reading a whole regular file: the one reader for a program file of ours, a data file a user
// names and a file the console loads. What the caller needs is a parameter: whether a link at the
// last component is followed, and whether the file is taken at the length it states or read to
// its end up to a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevan::platform {

// How much of the file is taken.
enum class FileLength {
  kAsStated,   // exactly the length the opened file states; a file that ends early fails
  kUpToLimit,  // whatever it holds when read; a file that grew past the limit meanwhile fails
};

// What a link at the last component of the path means.
enum class FinalLink {
  kFollow,  // read what it leads to (a file the user names: it is only read)
  kRefuse,  // a link is not the file (a program file of ours)
};

struct FileReadRules {
  std::size_t maxBytes;
  FileLength length = FileLength::kUpToLimit;
  FinalLink link = FinalLink::kFollow;
};

// Where a read stopped.
enum class FileRead {
  kDone,
  kOpenFailed,  // missing, unreadable, a link where none is taken, or not a regular file
  kReadFailed,  // too large (memory included), or the system failed while reading
};

// Reads the whole of `path` into `data`. What it is and how long is checked on the opened
// descriptor before anything is read, and a FIFO is never waited on. Otherwise `data` is empty
// and `why` says what went wrong in a few words. Never throws.
FileRead ReadWholeFile(const std::string& path, const FileReadRules& rules,
                       std::vector<std::uint8_t>& data, std::string& why);

// A small data file a user names: links followed, read to its end, at most `maxBytes`.
inline bool ReadRegularFile(const std::string& path, std::size_t maxBytes,
                            std::vector<std::uint8_t>& data, std::string& why) {
  return ReadWholeFile(path, {maxBytes, FileLength::kUpToLimit, FinalLink::kFollow}, data, why) ==
         FileRead::kDone;
}

// Files of ours above this size are refused rather than loaded; a program file is far smaller.
inline constexpr std::size_t kMaxWholeFileSize = std::size_t{1} << 30;

// A file of ours (a program file, a payload): never through a link at the last component, at the
// length it states, at most kMaxWholeFileSize. Nothing when any of that fails.
inline std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::vector<std::uint8_t> data;
  std::string why;
  if (ReadWholeFile(path, {kMaxWholeFileSize, FileLength::kAsStated, FinalLink::kRefuse}, data,
                    why) != FileRead::kDone) {
    return std::nullopt;
  }
  return data;
}

}  // namespace brevan::platform
