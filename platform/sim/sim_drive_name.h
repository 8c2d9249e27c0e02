// The names the simulator gives its readers: "sim" and the reader's number, sim0 first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brevan::platform::sim {

inline std::string SimDriveName(std::size_t index) {
  return "sim" + std::to_string(index);
}

// Whether the text has the form of a reader's name (whether that reader exists is the
// backend's to say). At most 8 characters, as every drive name.
inline bool IsSimDriveName(std::string_view name) {
  return name.size() > 3 && name.size() <= 8 && name.substr(0, 3) == "sim" &&
         name.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

}  // namespace brevan::platform::sim
