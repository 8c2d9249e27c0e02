// Reading a small data file a user names, safely whatever the name turns out to be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevan::platform {

// Reads the whole of `path` into `data` when it is a regular file of at most `maxBytes` bytes.
// What it is and how long is checked on the opened descriptor before anything is read, so a
// folder, a device, a FIFO (which is never waited on) or a file growing past the limit are
// refused; `why` then says so in a few words. Links are followed: a file is only read.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& data,
                     std::string& why);

}  // namespace brevan::platform
