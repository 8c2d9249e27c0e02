// The Comments value of a program file's version record, read the way the system keeps it: a
// section of our own in an ELF file on Linux, the version resource of a PE file on Windows.
#pragma once

#include <optional>
#include <string>

namespace brevan::shell {

// The value in the record's first translation; nothing when the file has no record (or is a
// link, a FIFO or unreadable).
std::optional<std::string> ReadVersionComments(const std::string& path);

}  // namespace brevan::shell
