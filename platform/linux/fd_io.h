// Whole reads and writes on a file descriptor: they go on after a signal or a short transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace brevan::platform::linux_os {

// False when the descriptor fails before all `size` bytes are written.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);

// ReadWholeFile on a descriptor already opened (as the rules' link choice asks): checks it is a
// regular file and reads it as the rules say. The descriptor stays open.
FileRead ReadOpenedFile(int fd, const FileReadRules& rules, std::vector<std::uint8_t>& data,
                        std::string& why);

}  // namespace brevan::platform::linux_os
