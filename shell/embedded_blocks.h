// Tagged blocks that a program file carries after its own contents. Each block starts at a file
// offset that is a multiple of 16 with a 16-byte header: a 9-byte ASCII tag, 3 bytes nobody reads,
// and the payload length as an unsigned 32-bit big-endian number. The payload follows unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brevan::shell {

inline constexpr std::size_t kBlockAlignment = 16;
inline constexpr std::size_t kBlockHeaderSize = 16;
inline constexpr std::size_t kBlockTagSize = 9;
inline constexpr std::size_t kBlockLengthOffset = 12;

inline constexpr std::string_view kPassSoundTag = "EXT_BV_01";
inline constexpr std::string_view kHubRestartTag = "EXT_BV_02";

// The files the two known tags unpack to, inside the sys folder.
inline constexpr std::string_view kPassSoundFileName = "pass.wav";
#ifdef _WIN32
inline constexpr std::string_view kHubRestartFileName = "restartHub.exe";
#else
inline constexpr std::string_view kHubRestartFileName = "restartHub";
#endif

enum class EmbeddedKind { kPassSound, kHubRestart };

struct EmbeddedBlock {
  EmbeddedKind kind;
  std::size_t payloadOffset;  // where the payload starts in the scanned bytes
  std::size_t length;
};

// Every usable block with a known tag, in file order. Every 16-byte boundary is examined, payloads
// included, so a payload that happens to hold a header-shaped run at a boundary yields a block of
// its own. Blocks of length 0 and blocks that run past the end are left out.
std::vector<EmbeddedBlock> FindEmbeddedBlocks(std::span<const std::uint8_t> file);

// The header for a block with this tag (exactly kBlockTagSize characters) and payload length.
// Returns nothing for a tag of the wrong size.
std::optional<std::array<std::uint8_t, kBlockHeaderSize>> EncodeBlockHeader(std::string_view tag,
                                                                            std::uint32_t length);

}  // namespace brevan::shell
