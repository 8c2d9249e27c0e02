/*
 * AppendBlock checks the tag, then reads the payload and the target file whole into memory. It
 * pads the target with zero bytes to the block alignment, appends the header from
 * shell::EncodeBlockHeader and then the payload. It writes the result to a temporary file with the
 * target's permission bits and renames that over the target.
 */
#include "tools/blockpack/block_packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/plain_files.h"
#include "shell/embedded_blocks.h"

namespace brevan::tools {
namespace {

// The tag must be exactly kBlockTagSize characters, each above space and below DEL (0x7F), so
// spaces and control characters are rejected.
bool ValidTag(std::string_view tag) {
  return tag.size() == shell::kBlockTagSize &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

bool AppendBlock(const std::string& file, std::string_view tag, const std::string& payloadFile,
                 std::string& error) {
  if (!ValidTag(tag)) {
    error = "tag must be 9 printable ASCII characters: " + std::string(tag);
    return false;
  }
  const auto payload = platform::ReadWholeFile(payloadFile);
  if (!payload) {
    error = "cannot read payload " + payloadFile;
    return false;
  }
  // The header stores the length as a 32-bit value, which is why the cast below cannot truncate.
  if (payload->empty() || payload->size() > UINT32_MAX) {
    error = "payload must hold 1 byte to 4 GiB - 1: " + payloadFile;
    return false;
  }
  auto contents = platform::ReadWholeFile(file);
  struct stat st {};
  // The stat result is kept only for its mode bits, which the rewritten file reuses.
  if (!contents || ::stat(file.c_str(), &st) != 0) {
    error = "cannot read " + file;
    return false;
  }
  // This rounds up to the alignment, and resize fills with zeros: with an alignment of 16, a
  // 100-byte file grows to 112 and a 96-byte file is unchanged.
  contents->resize((contents->size() + shell::kBlockAlignment - 1) / shell::kBlockAlignment *
                   shell::kBlockAlignment);
  const auto header = shell::EncodeBlockHeader(tag, static_cast<std::uint32_t>(payload->size()));
  contents->insert(contents->end(), header->begin(), header->end());
  contents->insert(contents->end(), payload->begin(), payload->end());
  // Written beside the file and renamed over it, so a failure never leaves half a program.
  const std::string temporary = file + ".blockpack";
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  if (!platform::WriteWholeFile(temporary, *contents, st.st_mode & 07777) ||
      ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    error = "cannot write " + file;
    return false;
  }
  return true;
}

}  // namespace brevan::tools
