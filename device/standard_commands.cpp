// READ CAPACITY, INQUIRY, REQUEST SENSE and sector reads and writes by card address.
#include <algorithm>
#include <cstring>

#include "device/mp_process_ctrl_sys.h"
#include "device/scsi_request_of.h"
#include "platform/byte_order.h"
#include "platform/scsi_opcodes.h"
#include "platform/trace.h"

namespace brevan::device {
namespace {

constexpr std::uint32_t kLowCapacityLimit = 0x400000;  // last LBA of a 2 GiB card

}  // namespace

std::uint8_t MpProcessCtrlSys::SetAddressingUnit(std::uint32_t lastLba) {
  if (lastLba <= kLowCapacityLimit) {
    unit_ = 512;
    highCapacity_ = 0;
  } else {
    unit_ = 1;
    highCapacity_ = 1;
  }
  return highCapacity_;
}

bool MpProcessCtrlSys::ReadCapacity(DriveHandle handle, std::uint32_t& lastLba,
                                    std::uint32_t& blockLength) {
  lastLba = 0;
  blockLength = 0;
  platform::SendTrace("Get CardCapacity");
  SptBufferedRequest request;
  request.cdb[0] = platform::kOpReadCapacity10;
  request.direction = kDataIn;
  request.transferLength = 8;
  request.timeout = 5;
  const platform::ScsiOutcome& out = request.header;
  switch (sender_.Send(ToScsiRequest(handle, request), request.header)) {
    case Reply::kGood:
      break;
    case Reply::kNotSent:
      Log(std::to_string(out.error.code), true);
      Log(out.error.text, true);
      return false;
    case Reply::kDeviceStatus:  // a reader without a card: the data area is then meaningless
    case Reply::kRefused:
      return false;
  }
  const std::uint32_t lba = platform::LoadBe32(request.Area());
  if (lba == 0) return false;
  lastLba = lba;
  blockLength = platform::LoadBe32(request.Area() + 4);
  SetAddressingUnit(lba);
  return true;
}

bool MpProcessCtrlSys::InquiryIdentity(DriveHandle handle, std::string& identity) {
  reply_.Clear();
  identity = "NULL";
  ScsiCommand command{};
  command.handle = handle;
  command.selector = kSelectInquiry;
  command.buffer = reply_.Data();
  if (!sender_.SendStdCommand(command)) return false;
  // Product identification and what follows, up to the first zero byte.
  const char* product = reinterpret_cast<const char*>(reply_.Data() + 16);
  std::string text(product, strnlen(product, reply_.Size() - 16));
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (text.size() >= 14 && text.compare(6, 8, "-Brevan-") == 0) identity = text.substr(2, 4);
  return true;
}

const std::uint8_t* MpProcessCtrlSys::RequestSense(DriveHandle handle) {
  reply_.Clear();
  ScsiCommand command{};
  command.handle = handle;
  command.selector = kSelectRequestSense;
  command.timeout = 10;
  command.buffer = reply_.Data();
  return sender_.SendStdCommand(command) ? reply_.Data() : nullptr;
}

bool MpProcessCtrlSys::ReadWriteSectors(DriveHandle handle, std::uint8_t opcode,
                                        std::uint64_t cardAddress, std::uint8_t* buffer,
                                        std::uint32_t length, std::uint32_t timeout) {
  if (handle == platform::kInvalidHandle) return false;
  // One transfer carries at most a buffered request's data area, reads as well as writes.
  length = std::min<std::uint32_t>(length, platform::kMaxTransferBytes);
  const bool read = opcode == platform::kOpRead10;
  const bool write = opcode == platform::kOpWrite10;
  // The data moves straight in and out of the caller's buffer. Without one (a write of nothing
  // given sends zeros) the request's own area of zeros carries it.
  SptBufferedRequest request = buffer ? SptBufferedRequest(buffer) : SptBufferedRequest();
  request.cdb[0] = opcode;
  const auto lba = static_cast<std::uint32_t>(static_cast<std::int64_t>(cardAddress) /
                                              static_cast<std::int64_t>(unit_));
  platform::StoreBe32(&request.cdb[2], lba);
  request.cdb[8] = static_cast<std::uint8_t>((length / 512) & 0xFF);
  request.direction = read ? kDataIn : write ? kDataOut : kNoData;
  request.transferLength = length;
  request.timeout = timeout;
  // A command the device refused (CHECK CONDITION) is a failed transfer, not a success.
  const Reply reply = sender_.Send(ToScsiRequest(handle, request), request.header);
  if (read && buffer) {
    // What the device did not deliver reads as zeros, never as what the buffer held before.
    const std::uint32_t delivered = DeliveredBytes(reply, request.header, length);
    std::memset(buffer + delivered, 0, length - delivered);
  }
  return reply == Reply::kGood;
}

}  // namespace brevan::device
