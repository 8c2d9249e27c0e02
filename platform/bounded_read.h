// Reading an open file whole, as the caller's rules say: at the length it states, or up to a
// limit whatever it turns out to hold by then. The same on every system; each system's side opens
// the file and gives the read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace brevan::platform {

// Fills `data` from `read`, which copies up to n bytes to p and returns how many (0 at the end),
// or a negative number after setting `why`. Sized by the `expected` length the file had when it
// was looked at, with room for one byte more: a file that grew since gets more room, up to one
// byte past the limit, which tells it is too large. False with `why` and `data` empty then.
template <typename Read>
bool ReadBounded(std::size_t expected, std::size_t maxBytes, Read read,
                 std::vector<std::uint8_t>& data, std::string& why) {
  const auto tooLarge = [&] {
    why = "larger than " + std::to_string(maxBytes) + " bytes";
    data.clear();
    return false;
  };
  if (expected > maxBytes) return tooLarge();
  data.resize(expected + 1);
  std::size_t have = 0;
  while (true) {
    if (have == data.size()) {
      if (data.size() > maxBytes) break;
      data.resize(std::min(data.size() * 2, maxBytes + 1));
    }
    const long long n = read(data.data() + have, data.size() - have);
    if (n < 0) {
      data.clear();
      return false;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) return tooLarge();
  data.resize(have);
  return true;
}

// Reads an open file of `stated` bytes as `rules` say, through `read` as ReadBounded takes it.
// kReadFailed, with `why` and `data` empty, when it is too large (memory included), ends early
// where its stated length is taken, or the read fails. Never throws.
template <typename Read>
FileRead ReadByRules(std::uint64_t stated, const FileReadRules& rules, Read read,
                     std::vector<std::uint8_t>& data, std::string& why) {
  data.clear();
  try {
    if (rules.length == FileLength::kUpToLimit) {
      const auto expected = static_cast<std::size_t>(
          std::min<std::uint64_t>(stated, static_cast<std::uint64_t>(rules.maxBytes) + 1));
      return ReadBounded(expected, rules.maxBytes, read, data, why) ? FileRead::kDone
                                                                    : FileRead::kReadFailed;
    }
    if (stated > rules.maxBytes) {
      why = "larger than " + std::to_string(rules.maxBytes) + " bytes";
      return FileRead::kReadFailed;
    }
    data.resize(static_cast<std::size_t>(stated));
    for (std::size_t have = 0; have < data.size();) {
      const long long n = read(data.data() + have, data.size() - have);
      if (n <= 0) {
        if (n == 0) why = "shorter than it was";
        data.clear();
        return FileRead::kReadFailed;
      }
      have += static_cast<std::size_t>(n);
    }
    return FileRead::kDone;
  } catch (const std::bad_alloc&) {
    // A file too large for memory is a read that failed, not an exception.
    data.clear();
    data.shrink_to_fit();
    why = "not enough memory";
    return FileRead::kReadFailed;
  }
}

}  // namespace brevan::platform
