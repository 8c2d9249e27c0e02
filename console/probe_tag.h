// The blocks the capacity probe writes: each names its block and the run that wrote it, so a
// block read back anywhere on the card tells where it was written, and nothing else on a card
// (the user's data, a tag of an earlier run) is ever taken for one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace brevan::console {

inline constexpr std::uint32_t kProbeBlockBytes = 512;
using ProbeBlock = std::array<std::uint8_t, kProbeBlockBytes>;

struct ProbeTagName {
  std::uint32_t block = 0;
  std::uint32_t generation = 0;  // a block tagged again in the same run gets a new generation
  bool operator==(const ProbeTagName&) const = default;
};

// The tag of `name` in the run `nonce`: a header, then bytes that follow from the nonce and the
// block (so a card that stores repeated or empty blocks cheaply gains nothing), then a checksum.
ProbeBlock MakeProbeTag(std::uint64_t nonce, ProbeTagName name);

// What a block read back names, when it is a whole tag of the run `nonce`.
std::optional<ProbeTagName> ReadProbeTag(std::uint64_t nonce, const std::uint8_t* data);

}  // namespace brevan::console
