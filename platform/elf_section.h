// Reads one named section of an ELF file by its headers alone: the file header, the section
// header table, the section name table and the section itself. Nothing else of the file is read,
// so a folder full of large programs is searched quickly. The program file format of Linux: only
// the Linux side has it; Windows keeps the record in a version resource (version_resource.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevan::platform {

// The section's bytes, or nothing when the path is not a regular ELF file (32 or 64 bit, either
// byte order), has no such section, the section is larger than `maxSize`, or the headers are
// malformed. Never follows a symbolic link and never blocks on a FIFO.
std::optional<std::vector<std::uint8_t>> ReadElfSection(const std::string& path,
                                                        std::string_view name, std::size_t maxSize);

}  // namespace brevan::platform
