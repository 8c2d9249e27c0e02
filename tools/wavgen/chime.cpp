#include "tools/wavgen/chime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brevan::tools {
namespace {

struct Note {
  double start;      // seconds
  double frequency;  // Hz
};

// C6 then E6: a bright, friendly "ding-ding" that reads as success.
constexpr Note kNotes[] = {{0.0, 1046.50}, {0.12, 1318.51}};
constexpr double kDecay = 0.11;    // seconds for a note to fall to 1/e
constexpr double kAttack = 0.004;  // a short rise avoids a click at each onset
constexpr double kFadeOut = 0.03;
constexpr double kPeak = 0.7 * 32767;

double Bell(double t, double f) {
  const double w = 2 * std::numbers::pi * f * t;
  // A few quieter overtones give the tone its bell colour.
  return std::sin(w) + 0.3 * std::sin(2 * w) * std::exp(-t / 0.05) + 0.1 * std::sin(3 * w);
}

}  // namespace

std::vector<std::int16_t> ChimeSamples(std::uint32_t sampleRate) {
  const auto count = static_cast<std::size_t>(kChimeSeconds * sampleRate);
  std::vector<double> mix(count, 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    for (const Note& note : kNotes) {
      const double local = t - note.start;
      if (local < 0) continue;
      const double envelope = std::min(1.0, local / kAttack) * std::exp(-local / kDecay);
      mix[i] += envelope * Bell(local, note.frequency);
    }
    const double remaining = kChimeSeconds - t;
    if (remaining < kFadeOut) mix[i] *= std::max(0.0, remaining / kFadeOut);
  }
  double loudest = 0;
  for (double v : mix) loudest = std::max(loudest, std::abs(v));
  const double scale = loudest > 0 ? kPeak / loudest : 0;
  std::vector<std::int16_t> samples(count);
  std::transform(mix.begin(), mix.end(), samples.begin(),
                 [&](double v) { return static_cast<std::int16_t>(std::lround(v * scale)); });
  return samples;
}

}  // namespace brevan::tools
