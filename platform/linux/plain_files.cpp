/*
 * Writes or copies whole files through the at-style helpers, with paths taken relative to the
 * current folder.
 */
#include "platform/plain_files.h"

#include "platform/linux/folder_at.h"

namespace brevan::platform {

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data,
                    std::uint32_t mode) {
  return linux_os::WriteFileAt(linux_os::kCurrentFolder, path, data, static_cast<mode_t>(mode));
}

bool CopyFileExclusive(const std::string& source, const std::string& target, std::uint32_t mode) {
  // The whole source is read into memory first, and a failed read returns false before the target
  // is touched.
  const auto data = ReadWholeFile(source);
  return data &&
         linux_os::CreateFileAt(linux_os::kCurrentFolder, target, *data, static_cast<mode_t>(mode));
}

}  // namespace brevan::platform
