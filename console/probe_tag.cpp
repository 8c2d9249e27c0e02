/*
 * Builds and recognises the probe's tag blocks: a header of magic, nonce and packed name,
 * splitmix64 filler seeded from nonce and name, and an FNV-1a checksum over everything before the
 * last 8 bytes. ReadProbeTag checks the header and the checksum, then rebuilds the tag from the
 * name it found and requires a byte-for-byte match.
 */
#include "console/probe_tag.h"

#include <cstring>

namespace brevan::console {
namespace {

constexpr char kMagic[8] = {'B', 'V', 'P', 'R', 'O', 'B', 'E', 1};
constexpr std::size_t kHeaderBytes = 24;  // magic, nonce, block, generation
constexpr std::size_t kChecksumAt = kProbeBlockBytes - 8;

void Put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t Get64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  // Reads little-endian, the inverse of Put64.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint64_t Checksum(const std::uint8_t* data) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (std::size_t i = 0; i < kChecksumAt; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

ProbeBlock MakeProbeTag(std::uint64_t nonce, ProbeTagName name) {
  ProbeBlock block{};
  std::memcpy(block.data(), kMagic, sizeof kMagic);
  Put64(&block[8], nonce);
  // The generation goes in the high 32 bits and the block in the low 32; block 5 in generation 2
  // gives 0x0000000200000005.
  Put64(&block[16], (std::uint64_t{name.generation} << 32) | name.block);
  // splitmix64 from the nonce and the name
  std::uint64_t state = nonce ^ (std::uint64_t{name.block} * 0x9E3779B97F4A7C15ull) ^
                        (std::uint64_t{name.generation} << 17);
  // The filler is written in 8-byte steps from byte 24 up to the checksum at byte 504.
  for (std::size_t i = kHeaderBytes; i < kChecksumAt; i += 8) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    Put64(&block[i], z ^ (z >> 31));
  }
  Put64(&block[kChecksumAt], Checksum(block.data()));
  return block;
}

std::optional<ProbeTagName> ReadProbeTag(std::uint64_t nonce, const std::uint8_t* data) {
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0 || Get64(data + 8) != nonce ||
      Get64(data + kChecksumAt) != Checksum(data)) {
    return std::nullopt;
  }
  const std::uint64_t name = Get64(data + 16);
  const ProbeTagName tag{static_cast<std::uint32_t>(name), static_cast<std::uint32_t>(name >> 32)};
  // The filler too must be this tag's: a block that kept only the header is not the tag.
  const ProbeBlock expected = MakeProbeTag(nonce, tag);
  if (std::memcmp(expected.data(), data, kProbeBlockBytes) != 0) return std::nullopt;
  return tag;
}

}  // namespace brevan::console
