// The pass chime: two soft bell notes a major third apart, rising, about half a second long.
#pragma once

#include <cstdint>
#include <vector>

namespace brevan::tools {

inline constexpr std::uint32_t kChimeSampleRate = 22050;
inline constexpr double kChimeSeconds = 0.5;

// Mono 16-bit samples. Starts and ends at silence (no click) and peaks at about 70 % of full scale.
std::vector<std::int16_t> ChimeSamples(std::uint32_t sampleRate = kChimeSampleRate);

}  // namespace brevan::tools
