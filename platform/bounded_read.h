// Reading an open file whole, up to a limit, whatever it turns out to hold by then.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace brevan::platform
