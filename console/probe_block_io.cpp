/*
 * Issues and counts the capacity probe's READ(10) and WRITE(10) commands, splitting each request
 * into transfers of transferBlocks_ blocks. The size starts at kChunkSectors, and
 * ChooseTransferSize may raise it once by trying one larger read from block 0. Read and Write then
 * loop in that size, and CardAnswers asks for the capacity again to tell a failed block from a
 * card that no longer answers.
 */
#include "console/probe_block_io.h"

#include <algorithm>
#include <vector>

#include "console/card_addressing.h"
#include "platform/byte_order.h"
#include "platform/scsi_opcodes.h"

namespace brevan::console {
namespace {

constexpr std::uint32_t kTimeoutSeconds = 16;     // as the console's transfers
constexpr std::uint32_t kLargestTransfer = 1024;  // blocks: 512 KiB

}  // namespace

ProbeBlockIo::ProbeBlockIo(device::MpProcessCtrlSys& device, device::DriveHandle handle)
    : device_(device), handle_(handle), transferBlocks_(kChunkSectors) {}

bool ProbeBlockIo::Transfer(std::uint8_t opcode, std::uint32_t block, std::uint32_t count,
                            std::uint8_t* data) {
  // Byte 0 holds the opcode and the rest start at zero; bytes 2 to 5 carry the block big-endian,
  // and bytes 7 and 8 carry only the low 16 bits of count.
  std::uint8_t cdb[16] = {opcode};
  platform::StoreBe32(&cdb[2], block);
  cdb[7] = static_cast<std::uint8_t>(count >> 8);
  cdb[8] = static_cast<std::uint8_t>(count);
  const bool read = opcode == platform::kOpRead10;
  return device_.AccessByCdb(handle_, cdb, data, count * kSectorBytes,
                             read ? device::kDataIn : device::kDataOut, kTimeoutSeconds);
}

void ProbeBlockIo::ChooseTransferSize(std::uint32_t cardBlocks) {
  const std::uint32_t blocks = std::min(kLargestTransfer, cardBlocks);
  // When the card, or the largest size, is no bigger than the default, the default is kept without
  // a trial.
  if (blocks <= kChunkSectors) return;
  std::vector<std::uint8_t> data(std::size_t{blocks} * kSectorBytes);
  if (Transfer(platform::kOpRead10, 0, blocks, data.data())) transferBlocks_ = blocks;
  // The trial read is counted even when it fails.
  read_ += blocks;
}

bool ProbeBlockIo::Read(std::uint32_t block, std::uint32_t count, std::uint8_t* out) {
  bool ok = true;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, transferBlocks_);
    // Transfer is called before the && so that one failed chunk does not skip the later ones; ok
    // only records that some chunk failed.
    ok = Transfer(platform::kOpRead10, block + done, n, out + std::size_t{done} * kSectorBytes) &&
         ok;
    read_ += n;
    done += n;
  }
  return ok;
}

bool ProbeBlockIo::Write(std::uint32_t block, std::uint32_t count, const std::uint8_t* data) {
  bool ok = true;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, transferBlocks_);
    // The device layer takes a mutable buffer for either direction; a write only reads it.
    ok = Transfer(platform::kOpWrite10, block + done, n,
                  const_cast<std::uint8_t*>(data) + std::size_t{done} * kSectorBytes) &&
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
