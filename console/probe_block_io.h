// Block reads and writes for the capacity probe, counted, in transfers as large as the reader
// takes: each command costs far more than the bytes it moves, on a slow bus above all.
#pragma once

#include <cstdint>

#include "device/mp_process_ctrl_sys.h"

namespace brevan::console {

class ProbeBlockIo {
 public:
  // The device must have read the card's capacity (it sets the addressing unit).
  ProbeBlockIo(device::MpProcessCtrlSys& device, device::DriveHandle handle);

  // Tries one transfer of the largest size, from block 0, and keeps that size when the reader
  // takes it; otherwise transfers stay at the console's 64 KiB, which every reader takes.
  void ChooseTransferSize(std::uint32_t cardBlocks);
  std::uint32_t TransferBlocks() const { return transferBlocks_; }

  // False when any block failed; the blocks read are counted either way.
  bool Read(std::uint32_t block, std::uint32_t count, std::uint8_t* out);
  bool Write(std::uint32_t block, std::uint32_t count, const std::uint8_t* data);
  // Whether the card still answers at all: after a failed transfer, this tells a block the
  // card cannot keep from a card (or reader) that has gone.
  bool CardAnswers();

  std::uint64_t BlocksRead() const { return read_; }
  std::uint64_t BlocksWritten() const { return written_; }

 private:
  // One READ(10) or WRITE(10) of `count` blocks.
  bool Transfer(std::uint8_t opcode, std::uint32_t block, std::uint32_t count, std::uint8_t* data);

  device::MpProcessCtrlSys& device_;
  device::DriveHandle handle_;
  std::uint32_t transferBlocks_;
  std::uint64_t read_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace brevan::console
