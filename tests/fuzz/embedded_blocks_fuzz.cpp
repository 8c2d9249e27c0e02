// A program file with blocks appended. The first input byte is a set of switches, the rest is the
// program file: its blocks are found, checked against their headers, and extracted into a folder
// of their own; nothing may be written anywhere else, and a symbolic link planted under a
// file's name (switch bit 0) must not be followed.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/plain_files.h"
#include "shell/embedded_blocks.h"
#include "shell/extract_embedded_files.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/fuzz/quiet_trace.h"

using namespace brevan::shell;
using namespace brevan::platform;
namespace fs = std::filesystem;

namespace {

constexpr char kProgramName[] = "program";
constexpr char kTargetName[] = "target";
constexpr char kBystanderName[] = "bystander";
constexpr char kBystanderText[] = "left alone";

std::string_view TagOf(EmbeddedKind kind) {
  return kind == EmbeddedKind::kPassSound ? kPassSoundTag : kHubRestartTag;
}
std::string_view FileNameOf(EmbeddedKind kind) {
  return kind == EmbeddedKind::kPassSound ? kPassSoundFileName : kHubRestartFileName;
}

std::vector<EmbeddedBlock> CheckFoundBlocks(std::span<const std::uint8_t> file) {
  const std::vector<EmbeddedBlock> blocks = FindEmbeddedBlocks(file);
  std::size_t previous = 0;
  for (const EmbeddedBlock& block : blocks) {
    FUZZ_CHECK(block.payloadOffset >= kBlockHeaderSize);
    const std::size_t header = block.payloadOffset - kBlockHeaderSize;
    FUZZ_CHECK(header % kBlockAlignment == 0 && (previous == 0 || header >= previous));
    previous = block.payloadOffset;
    FUZZ_CHECK(block.length > 0 && block.length <= file.size() - block.payloadOffset);
    // The header re-made by the encoder matches the file's, apart from the unread bytes.
    const auto made =
        EncodeBlockHeader(TagOf(block.kind), static_cast<std::uint32_t>(block.length));
    FUZZ_CHECK(made.has_value());
    FUZZ_CHECK(std::equal(made->begin(), made->begin() + kBlockTagSize, file.begin() + header));
    FUZZ_CHECK(std::equal(made->begin() + kBlockLengthOffset, made->end(),
                          file.begin() + header + kBlockLengthOffset));
  }
  // None is missed: every aligned header with a known tag and a length that fits is a block.
  std::size_t expected = 0;
  for (std::size_t at = 0; at + kBlockHeaderSize <= file.size(); at += kBlockAlignment) {
    const std::string_view tag(reinterpret_cast<const char*>(file.data() + at), kBlockTagSize);
    const std::size_t length = brevan::platform::LoadBe32(file.data() + at + kBlockLengthOffset);
    const std::size_t room = file.size() - at - kBlockHeaderSize;
    if ((tag == kPassSoundTag || tag == kHubRestartTag) && length > 0 && length <= room) ++expected;
  }
  FUZZ_CHECK(blocks.size() == expected);
  return blocks;
}

std::vector<std::uint8_t> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CheckExtraction(std::span<const std::uint8_t> file, const std::vector<EmbeddedBlock>& blocks,
                     bool plantLinks) {
  const auto& scratch = brevan::fuzz::Scratch();
  FUZZ_CHECK(scratch.Ready() && scratch.FreshFolder(kTargetName));
  const std::string program = scratch.Path(kProgramName);
  FUZZ_CHECK(WriteWholeFile(program, file, 0600));
  const fs::path bystander = scratch.Path(kBystanderName);
  FUZZ_CHECK(WriteWholeFile(
      bystander.string(),
      {reinterpret_cast<const std::uint8_t*>(kBystanderText), sizeof kBystanderText - 1}, 0600));
  const fs::path target = scratch.Path(kTargetName);
  if (plantLinks) {
    for (const auto kind : {EmbeddedKind::kPassSound, EmbeddedKind::kHubRestart}) {
      fs::create_symlink(bystander, target / FileNameOf(kind));
    }
  }

  const std::size_t written = ExtractEmbeddedFiles(target.string(), program);

  // The last block of each kind is the one whose payload stays.
  std::map<EmbeddedKind, const EmbeddedBlock*> last;
  for (const EmbeddedBlock& block : blocks) last[block.kind] = &block;
  FUZZ_CHECK(written == (plantLinks ? 0 : blocks.size()));
  std::set<std::string> expectedNames;
  for (const auto& [kind, block] : last) {
    const fs::path path = target / FileNameOf(kind);
    expectedNames.insert(path.filename().string());
    if (plantLinks) {
      FUZZ_CHECK(fs::is_symlink(path));
      continue;
    }
    FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(path)));
    const auto payload = file.subspan(block->payloadOffset, block->length);
    const auto contents = Contents(path);
    FUZZ_CHECK(std::equal(contents.begin(), contents.end(), payload.begin(), payload.end()));
  }
  if (plantLinks)
    expectedNames = {std::string(kPassSoundFileName), std::string(kHubRestartFileName)};
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(target)) names.insert(entry.path().filename());
  FUZZ_CHECK(names == expectedNames);
  // Nothing appeared beside the target folder, and the file a link points to is untouched.
  std::set<std::string> outside;
  for (const auto& entry : fs::directory_iterator(scratch.Root())) {
    outside.insert(entry.path().filename());
  }
  FUZZ_CHECK(outside == (std::set<std::string>{kProgramName, kTargetName, kBystanderName}));
  const auto kept = Contents(bystander);
  FUZZ_CHECK(std::string(kept.begin(), kept.end()) == kBystanderText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool plantLinks = (data[0] & 1) != 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const auto blocks = CheckFoundBlocks(file);
  CheckExtraction(file, blocks, plantLinks);
  return 0;
}
