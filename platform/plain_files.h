// Whole-file writes for the deployment step and the build tools. Neither follows a symbolic link
// at the last path component, and neither throws: failure is false. Reads are in regular_file.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/regular_file.h"

namespace brevan::platform {

// Creates or truncates the file and writes the bytes; the file ends up with exactly `mode` (a
// POSIX mode; Windows has none and ignores it). Returns false on any failure, leaving whatever
// was written.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data,
                    std::uint32_t mode);

// Copies a regular file to a target that must not exist yet (a link there counts as existing).
// A partly written target is removed again. Returns true when the whole file was copied.
bool CopyFileExclusive(const std::string& source, const std::string& target, std::uint32_t mode);

}  // namespace brevan::platform
