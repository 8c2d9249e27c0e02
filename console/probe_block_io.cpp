#include "console/probe_block_io.h"

#include <algorithm>

#include "console/card_addressing.h"

namespace brevan::console {
namespace {

constexpr std::uint32_t kTimeoutSeconds = 16;  // as the console's transfers

}  // namespace

bool ProbeBlockIo::Read(std::uint32_t block, std::uint32_t count, std::uint8_t* out) {
  bool ok = true;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, kChunkSectors);
    const std::uint64_t address = BlockAddress(block + done, device_.AddressingUnit());
    ok = device_.ReadWriteSectors(handle_, platform::kOpRead10, address,
                                  out + std::size_t{done} * kSectorBytes, n * kSectorBytes,
                                  kTimeoutSeconds) &&
         ok;
    read_ += n;
    done += n;
  }
  return ok;
}

bool ProbeBlockIo::Write(std::uint32_t block, std::uint32_t count, const std::uint8_t* data) {
  bool ok = true;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, kChunkSectors);
    const std::uint64_t address = BlockAddress(block + done, device_.AddressingUnit());
    // The device layer takes a mutable buffer for either direction; a write only reads it.
    ok =
        device_.ReadWriteSectors(handle_, platform::kOpWrite10, address,
                                 const_cast<std::uint8_t*>(data) + std::size_t{done} * kSectorBytes,
                                 n * kSectorBytes, kTimeoutSeconds) &&
        ok;
    written_ += n;
    done += n;
  }
  return ok;
}

bool ProbeBlockIo::CardAnswers() {
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  return device_.ReadCapacity(handle_, lastLba, blockLength);
}

}  // namespace brevan::console
