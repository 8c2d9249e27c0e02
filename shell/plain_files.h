// Whole-file reads and writes for the deployment step. Neither follows a symbolic link at the
// last path component, and neither throws: failure is an empty result or false.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brevan::shell {

// Files above this size are refused rather than loaded; a program file is far smaller.
inline constexpr std::size_t kMaxWholeFileSize = std::size_t{1} << 30;

// The whole regular file, or nothing (missing, not a regular file, a link, too large, read error).
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// Creates or truncates the file and writes the bytes; the file ends up with exactly `mode`.
// Returns false on any failure, leaving whatever was written.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data, mode_t mode);

// Copies a regular file to a target that must not exist yet (a link there counts as existing).
// A partly written target is removed again. Returns true when the whole file was copied.
bool CopyFileExclusive(const std::string& source, const std::string& target, mode_t mode);

}  // namespace brevan::shell
