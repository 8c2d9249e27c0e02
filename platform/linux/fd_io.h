// Whole reads and writes on a file descriptor: they go on after a signal or a short transfer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brevan::platform::linux_os {

// False when the descriptor fails or (reading) ends before `size` bytes.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);
bool ReadAll(int fd, std::uint8_t* data, std::size_t size);

}  // namespace brevan::platform::linux_os
