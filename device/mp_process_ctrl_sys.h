// The device access object: lists removable drives, opens and closes them, sends command
// blocks, and carries the standard commands, the vendor protocol and the controller table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/common_function.h"
#include "device/scsi_cmd_sys.h"
#include "device/scsi_records.h"
#include "platform/scsi_opcodes.h"
#include "platform/zeroed_block.h"

namespace brevan::device {

inline constexpr std::size_t kReplyBufferSize = 65536;
// As many drives as a list of drive letters holds; the cycles that look after every drive at
// once, one cycle each, take them all.
inline constexpr std::size_t kMaxRemovableDrives = 26;
inline constexpr std::size_t kEveryRemovableDrive = static_cast<std::size_t>(-1);

// Opening by drive name or by physical drive number.
inline constexpr int kOpenByName = 0;
inline constexpr int kOpenPhysical = 1;

// Result codes of ReadInsideTag.
inline constexpr int kTagIdentified = 0;
inline constexpr int kTagReadFailed = 3;
inline constexpr int kTagNoHandle = 7;
inline constexpr int kTagNotIdentified = 8;

class MpProcessCtrlSys : public CommonFunction {
 public:
  MpProcessCtrlSys();

  // Stores the memo and the verbose flag; the contained sender logs to the same memo.
  void SetMemoAndFlags(platform::Memo* memo, std::uint8_t verbose);

  // Drive handling.
  // The removable drives in the system's order, at most `limit` of them; returns their count.
  int ListRemovableDrives(std::vector<std::string>& drives,
                          std::size_t limit = kMaxRemovableDrives);
  bool OpenDrive(int kind, unsigned driveNumber, const std::string& name, DriveHandle& slot);
  bool CloseDrive(DriveHandle& slot);
  // `senseWanted`: sense bytes to bring back with a CHECK CONDITION (the console asks for none
  // and sends REQUEST SENSE; a single command typed by hand wants its own sense, which a
  // transport that fetches sense by itself would otherwise have consumed).
  bool AccessByCdb(DriveHandle handle, const std::uint8_t cdb[16], std::uint8_t* buffer,
                   std::uint32_t length, std::uint8_t direction, std::uint32_t timeout,
                   std::uint8_t senseWanted = 0);

  // Standard commands.
  bool ReadCapacity(DriveHandle handle, std::uint32_t& lastLba, std::uint32_t& blockLength);
  std::uint8_t SetAddressingUnit(std::uint32_t lastLba);
  bool InquiryIdentity(DriveHandle handle, std::string& identity);
  const std::uint8_t* RequestSense(DriveHandle handle);
  bool ReadWriteSectors(DriveHandle handle, std::uint8_t opcode, std::uint64_t cardAddress,
                        std::uint8_t* buffer, std::uint32_t length, std::uint32_t timeout);

  // Vendor protocol and controller table.
  int ReadInsideTag(DriveHandle handle, std::uint32_t capacity, std::uint8_t& index);
  static std::uint8_t LookupControllerId(const std::uint8_t* sector);

  std::uint32_t AddressingUnit() const { return unit_; }
  std::uint8_t HighCapacity() const { return highCapacity_; }
  const std::uint8_t* ReplyBuffer() const { return reply_.Data(); }
  ScsiCmdSys& Sender() { return sender_; }

 private:
  // Logs a message of this object's own: trace always, memo only when verbose.
  void LogOwn(const std::string& text) const { Log(text, verbose_ != 0); }
  bool ReadWithRetry(DriveHandle handle, std::uint64_t cardAddress, std::uint8_t* buffer);

  std::uint8_t verbose_ = 0;
  // Set aside whole, but only the pages a reply or a sector fills are ever brought in: each
  // command's own start-up does not write over 128 KiB first.
  platform::ZeroedBlock reply_ = platform::ZeroedBlock::Required(kReplyBufferSize);
  platform::ZeroedBlock tag_ = platform::ZeroedBlock::Required(kReplyBufferSize);
  std::uint8_t highCapacity_ = 0;
  std::uint32_t unit_ = 1;
  ScsiCmdSys sender_;
};

}  // namespace brevan::device
