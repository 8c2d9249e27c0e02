#include "shell/plain_files.h"

#include "platform/linux/folder_at.h"

namespace brevan::shell {

static_assert(kMaxWholeFileSize == platform::linux_os::kMaxFileAtSize);

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  return platform::linux_os::ReadFileAt(platform::linux_os::kCurrentFolder, path);
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data, mode_t mode) {
  return platform::linux_os::WriteFileAt(platform::linux_os::kCurrentFolder, path, data, mode);
}

bool CopyFileExclusive(const std::string& source, const std::string& target, mode_t mode) {
  const auto data = ReadWholeFile(source);
  return data &&
         platform::linux_os::CreateFileAt(platform::linux_os::kCurrentFolder, target, *data, mode);
}

}  // namespace brevan::shell
