#include "shell/extract_embedded_files.h"

#include "platform/path_text.h"
#include "platform/trace.h"
#include "shell/embedded_blocks.h"
#include "shell/path_kind.h"
#include "shell/plain_files.h"

namespace brevan::shell {
std::size_t ExtractEmbeddedFiles(const std::string& targetFolder, const std::string& programFile) {
  if (KindOf(targetFolder) != PathKind::kFolder) return 0;
  platform::SendTrace(programFile);
  const auto file = ReadWholeFile(programFile);
  if (!file) {
    platform::SendTrace("File Open Error");
    return 0;
  }
  std::size_t written = 0;
  for (const EmbeddedBlock& block : FindEmbeddedBlocks(*file)) {
    const bool sound = block.kind == EmbeddedKind::kPassSound;
    const std::string path =
        platform::JoinPath(targetFolder, sound ? kPassSoundFileName : kHubRestartFileName);
    platform::SendTrace(path);
    const std::span<const std::uint8_t> payload(file->data() + block.payloadOffset, block.length);
    if (WriteWholeFile(path, payload, sound ? 0644 : 0755)) {
      ++written;
    } else {
      platform::SendTrace("File Open Error");
    }
  }
  return written;
}

}  // namespace brevan::shell
