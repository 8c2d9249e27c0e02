// READ CAPACITY, INQUIRY, REQUEST SENSE and sector reads and writes by card address.
#include <algorithm>
#include <cstring>

#include "device/mp_process_ctrl_sys.h"
#include "platform/backend.h"
#include "platform/byte_order.h"
#include "platform/scsi_opcodes.h"
#include "platform/trace.h"

namespace brevan::device {
namespace {

constexpr std::uint32_t kLowCapacityLimit = 0x400000;  // last LBA of a 2 GiB card

// Sends a buffered request; the data travels in the request's own area.
void SendBuffered(DriveHandle handle, SptBufferedRequest& request) {
  platform::ScsiRequest req;
  req.handle = handle;
  req.style = platform::PassThroughStyle::kBuffered;
  req.cdb = request.cdb;
  req.cdbLength = 16;
  req.direction = ToDataDirection(request.direction);
  req.buffer = request.data.Data();
  req.length = std::min<std::uint32_t>(request.transferLength, platform::kMaxTransferBytes);
  req.timeoutSeconds = request.timeout;
  req.senseWanted = 0;
  request.header = platform::CurrentBackend().Execute(req);
}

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
  SendBuffered(handle, request);
  const platform::ScsiOutcome& out = request.header;
  if (!out.sent) {
    Log(std::to_string(out.error.code), true);
    Log(out.error.text, true);
    return false;
  }
  // A reader without a card answers CHECK CONDITION; its data area is then meaningless.
  if (out.scsiStatus != 0) return false;
  const std::uint32_t lba = platform::LoadBe32(request.data.Data());
  if (lba == 0) return false;
  lastLba = lba;
  blockLength = platform::LoadBe32(request.data.Data() + 4);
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
  // Without data of the caller's (a write of nothing given sends zeros) an area of zeros of the
  // request's size carries it.
  platform::ZeroedBlock own;
  std::uint8_t* data = buffer;
  if (!data) {
    own = platform::ZeroedBlock::Required(platform::kMaxTransferBytes);
    data = own.Data();
  }
  // The data moves straight in and out of the caller's buffer: large jobs send this command for
  // every 64 KiB, and a copy through a cleared area of the request each time costs as much as
  // the transfer itself on a slow machine.
  platform::ScsiRequest req;
  req.handle = handle;
  req.style = platform::PassThroughStyle::kBuffered;
  req.cdb[0] = opcode;
  const auto lba = static_cast<std::uint32_t>(static_cast<std::int64_t>(cardAddress) /
                                              static_cast<std::int64_t>(unit_));
  platform::StoreBe32(&req.cdb[2], lba);
  req.cdb[8] = static_cast<std::uint8_t>((length / 512) & 0xFF);
  req.cdbLength = 16;
  req.direction = read    ? platform::DataDirection::kIn
                  : write ? platform::DataDirection::kOut
                          : platform::DataDirection::kNone;
  req.buffer = data;
  req.length = length;
  req.timeoutSeconds = timeout;
  req.senseWanted = 0;
  const platform::ScsiOutcome out = platform::CurrentBackend().Execute(req);
  // A command the device refused (CHECK CONDITION) is a failed transfer, not a success.
  const bool passed = out.sent && out.scsiStatus == 0;
  if (read && buffer) {
    // What the device did not deliver reads as zeros, never as what the buffer held before.
    const std::uint32_t delivered = passed ? std::min(out.bytesTransferred, length) : 0;
    std::memset(buffer + delivered, 0, length - delivered);
  }
  return passed;
}

}  // namespace brevan::device
