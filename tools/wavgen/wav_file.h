// Canonical RIFF/WAVE files with 16-bit PCM samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brevan::tools {

// The complete file: 44-byte header then the samples, little-endian, one channel.
std::vector<std::uint8_t> EncodeMonoWav(std::span<const std::int16_t> samples,
                                        std::uint32_t sampleRate);

}  // namespace brevan::tools
