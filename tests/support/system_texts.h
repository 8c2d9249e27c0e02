#pragma once
// The system's own words for errors that tests expect in full, as each system says them.

namespace brevan::test {

#ifdef _WIN32
inline constexpr char kNoSuchFileText[] = "File not found.";
#else
inline constexpr char kNoSuchFileText[] = "No such file or directory";
#endif

}  // namespace brevan::test
