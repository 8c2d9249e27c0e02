// Block reads and writes for the capacity probe, counted, in transfers of at most 128 blocks.
#pragma once

#include <cstdint>

#include "device/mp_process_ctrl_sys.h"

namespace brevan::console {

class ProbeBlockIo {
 public:
  // The device must have read the card's capacity (it sets the addressing unit).
  ProbeBlockIo(device::MpProcessCtrlSys& device, device::DriveHandle handle)
      : device_(device), handle_(handle) {}

  // False when any block failed; the blocks read are counted either way.
  bool Read(std::uint32_t block, std::uint32_t count, std::uint8_t* out);
  bool Write(std::uint32_t block, std::uint32_t count, const std::uint8_t* data);
  // Whether the card still answers at all: after a failed transfer, this tells a block the
  // card cannot keep from a card (or reader) that has gone.
  bool CardAnswers();

  std::uint64_t BlocksRead() const { return read_; }
  std::uint64_t BlocksWritten() const { return written_; }

 private:
  device::MpProcessCtrlSys& device_;
  device::DriveHandle handle_;
  std::uint64_t read_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace brevan::console
