#include "shell/extract_embedded_files.h"

#include <functional>
#include <optional>
#include <vector>

#include "platform/path_kind.h"
#include "platform/path_text.h"
#include "platform/plain_files.h"
#include "platform/trace.h"
#include "platform/working_folder.h"
#include "shell/embedded_blocks.h"

namespace brevan::shell {
namespace {

// Writes one file: its name in the target folder, its bytes, its mode.
using FileWriter =
    std::function<bool(const std::string&, std::span<const std::uint8_t>, std::uint32_t)>;

std::size_t WriteBlocks(const std::optional<std::vector<std::uint8_t>>& file,
                        const std::string& targetFolder, const FileWriter& write) {
  if (!file) {
    platform::SendTrace("File Open Error");
    return 0;
  }
  std::size_t written = 0;
  for (const EmbeddedBlock& block : FindEmbeddedBlocks(*file)) {
    const bool sound = block.kind == EmbeddedKind::kPassSound;
    const std::string name{sound ? kPassSoundFileName : kHubRestartFileName};
    platform::SendTrace(platform::JoinPath(targetFolder, name));
    const std::span<const std::uint8_t> payload(file->data() + block.payloadOffset, block.length);
    if (write(name, payload, sound ? 0644 : 0755)) {
      ++written;
    } else {
      platform::SendTrace("File Open Error");
    }
  }
  return written;
}

}  // namespace

std::size_t ExtractEmbeddedFiles(const std::string& targetFolder, const std::string& programFile) {
  if (platform::KindOf(targetFolder) != platform::PathKind::kFolder) return 0;
  platform::SendTrace(programFile);
  return WriteBlocks(
      platform::ReadWholeFile(programFile), targetFolder,
      [&](const std::string& name, std::span<const std::uint8_t> data, std::uint32_t mode) {
        return platform::WriteWholeFile(platform::JoinPath(targetFolder, name), data, mode);
      });
}

std::size_t ExtractEmbeddedFiles(const platform::WorkingFolder& target,
                                 const platform::WorkingFolder& programFolder,
                                 const std::string& programName) {
  if (!target.ok()) return 0;
  platform::SendTrace(programFolder.path() + programName);
  return WriteBlocks(programFolder.Read(programName), target.path(),
                     [&](const std::string& name, std::span<const std::uint8_t> data,
                         std::uint32_t mode) { return target.Write(name, data, mode); });
}

}  // namespace brevan::shell
