#include "shell/embedded_blocks.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace brevan::shell {
namespace {

std::optional<EmbeddedKind> KindOfTag(std::span<const std::uint8_t> header) {
  const std::string_view tag(reinterpret_cast<const char*>(header.data()), kBlockTagSize);
  if (tag == kPassSoundTag) return EmbeddedKind::kPassSound;
  if (tag == kHubRestartTag) return EmbeddedKind::kHubRestart;
  return std::nullopt;
}

}  // namespace

std::vector<EmbeddedBlock> FindEmbeddedBlocks(std::span<const std::uint8_t> file) {
  std::vector<EmbeddedBlock> blocks;
  for (std::size_t offset = 0;
       file.size() >= kBlockHeaderSize && offset <= file.size() - kBlockHeaderSize;
       offset += kBlockAlignment) {
    const auto header = file.subspan(offset, kBlockHeaderSize);
    const auto kind = KindOfTag(header);
    if (!kind) continue;
    const std::size_t length = platform::LoadBe32(header.data() + kBlockLengthOffset);
    const std::size_t payload = offset + kBlockHeaderSize;
    // Compared without adding, so a huge length cannot wrap around.
    if (length == 0 || length > file.size() - payload) continue;
    blocks.push_back({*kind, payload, length});
  }
  return blocks;
}

std::optional<std::array<std::uint8_t, kBlockHeaderSize>> EncodeBlockHeader(std::string_view tag,
                                                                            std::uint32_t length) {
  if (tag.size() != kBlockTagSize) return std::nullopt;
  std::array<std::uint8_t, kBlockHeaderSize> header{};
  std::copy(tag.begin(), tag.end(), header.begin());
  platform::StoreBe32(header.data() + kBlockLengthOffset, length);
  return header;
}

}  // namespace brevan::shell
