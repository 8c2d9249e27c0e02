// The Comments value of a program file's version resource, the record Windows keeps in a PE
// file. Only the Windows side has it; elsewhere the record is a section of our own (elf_section.h).
#pragma once

#include <optional>
#include <string>

namespace brevan::platform {

// The value in the resource's first translation (empty when it has none); nothing when the file
// has no resource, is a link or a folder, or cannot be read.
std::optional<std::string> ReadVersionResourceComments(const std::string& path);

}  // namespace brevan::platform
