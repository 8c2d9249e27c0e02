/*
 * Finds tagged blocks in a file image and builds their headers. A header is a kBlockTagSize tag at
 * its start and a big-endian 32-bit payload length at kBlockLengthOffset, with the payload right
 * after the header. FindEmbeddedBlocks tries each kBlockAlignment step and keeps a block only when
 * its tag is one of the two known kinds and its payload fits in the file; EncodeBlockHeader writes
 * that same layout.
 */
#include "app/deploy/embedded_blocks.h"

#include <algorithm>

namespace brevan::deploy {
namespace {

std::optional<EmbeddedKind> KindOfTag(std::span<const std::uint8_t> header) {
  const std::string_view tag(reinterpret_cast<const char*>(header.data()), kBlockTagSize);
  if (tag == kPassSoundTag) return EmbeddedKind::kPassSound;
  if (tag == kHubRestartTag) return EmbeddedKind::kHubRestart;
  return std::nullopt;
}

// Most significant byte first: bytes 00 00 01 00 give 256.
std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace

std::vector<EmbeddedBlock> FindEmbeddedBlocks(std::span<const std::uint8_t> file) {
  std::vector<EmbeddedBlock> blocks;
  // The size test comes first so that file.size() - kBlockHeaderSize cannot wrap; a file shorter
  // than one header yields no blocks.
  for (std::size_t offset = 0;
       file.size() >= kBlockHeaderSize && offset <= file.size() - kBlockHeaderSize;
       offset += kBlockAlignment) {
    const auto header = file.subspan(offset, kBlockHeaderSize);
    const auto kind = KindOfTag(header);
    if (!kind) continue;
    const std::size_t length = ReadBigEndian32(header.data() + kBlockLengthOffset);
    const std::size_t payload = offset + kBlockHeaderSize;
    // Compared without adding, so a huge length cannot wrap around.
    if (length == 0 || length > file.size() - payload) continue;
    // The scan still moves by one alignment step, not past this payload, so a tag inside a payload
    // is found too.
    blocks.push_back({*kind, payload, length});
  }
  return blocks;
}

std::optional<std::array<std::uint8_t, kBlockHeaderSize>> EncodeBlockHeader(std::string_view tag,
                                                                            std::uint32_t length) {
  // Only a tag of exactly kBlockTagSize bytes is taken, so a tag is never cut short or padded.
  if (tag.size() != kBlockTagSize) return std::nullopt;
  // Zero-filled, so any byte that the tag and the length do not cover stays 0.
  std::array<std::uint8_t, kBlockHeaderSize> header{};
  std::copy(tag.begin(), tag.end(), header.begin());
  // Example: length 0x00012345 is stored as 00 01 23 45.
  header[kBlockLengthOffset + 0] = static_cast<std::uint8_t>(length >> 24);
  header[kBlockLengthOffset + 1] = static_cast<std::uint8_t>(length >> 16);
  header[kBlockLengthOffset + 2] = static_cast<std::uint8_t>(length >> 8);
  header[kBlockLengthOffset + 3] = static_cast<std::uint8_t>(length);
  return header;
}

}  // namespace brevan::deploy
