/*
 * Plays a USB card reader behind the SCSI transport. Execute counts each command, applies the
 * card's delay, the vanished state and any armed fault, then Answer dispatches on the opcode.
 * Replies come from Good, TransportError, CheckCondition and DataIn; CheckCondition also keeps the
 * fixed-format sense that a later REQUEST SENSE hands over. ReadWrite passes data to the held
 * SimCard, whose knock count can make the reader vanish.
 */
#include "platform/sim/sim_reader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/byte_order.h"
#include "platform/scsi_opcodes.h"

namespace brevan::platform::sim {
namespace {

constexpr std::uint8_t kGood = 0x00;
constexpr std::uint8_t kCheckCondition = 0x02;

constexpr std::uint8_t kNoSense = 0x0;
constexpr std::uint8_t kNotReady = 0x2;
constexpr std::uint8_t kMediumError = 0x3;
constexpr std::uint8_t kIllegalRequest = 0x5;

// Fixed-format sense data: current error, 10 additional bytes.
std::array<std::uint8_t, 18> FixedSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
  std::array<std::uint8_t, 18> sense{};
  // Byte 0 marks a current error in fixed format, and byte 7 counts the 10 bytes that follow it,
  // giving 18 bytes in all.
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = asc;
  sense[13] = ascq;
  return sense;
}

void PutText(std::uint8_t* p, std::size_t width, const std::string& text) {
  std::memset(p, ' ', width);
  std::memcpy(p, text.data(), std::min(width, text.size()));
}

}  // namespace

// Both profiles start from the same setup; only cardProfile_ changes when another card goes in, so
// vendor, product and the vendor query stay the reader's.
SimReader::SimReader(const SimProfile& profile) : readerProfile_(profile), cardProfile_(profile) {
  if (profile.card) card_.emplace(*profile.card);
  pendingSense_ = FixedSense(kNoSense, 0, 0);
}

void SimReader::InsertCard(const SimProfile& cardProfile) {
  cardProfile_ = cardProfile;
  if (cardProfile.card) {
    card_.emplace(*cardProfile.card);
  } else {
    card_.reset();
  }
}

void SimReader::RemoveCard() {
  card_.reset();
}

ScsiOutcome SimReader::Good() {
  ScsiOutcome out;
  out.sent = true;
  out.scsiStatus = kGood;
  return out;
}

ScsiOutcome SimReader::TransportError(int code, ErrorKind kind) {
  ScsiOutcome out;
  out.sent = false;
  // Not sent: the outcome carries no SCSI status, only the system error with its strerror text.
  out.error = SystemError{code, std::strerror(code), kind};
  return out;
}

ScsiOutcome SimReader::CheckCondition(const ScsiRequest& request, std::uint8_t key,
                                      std::uint8_t asc, std::uint8_t ascq) {
  pendingSense_ = FixedSense(key, asc, ascq);
  ScsiOutcome out;
  out.sent = true;
  out.scsiStatus = kCheckCondition;
  // Capped by what the caller asked for, the 18 bytes held and the outcome's sense area; with
  // senseWanted 0 nothing is copied and the sense stays pending for REQUEST SENSE.
  const std::size_t n =
      std::min<std::size_t>({request.senseWanted, pendingSense_.size(), kSenseAreaSize});
  std::copy_n(pendingSense_.begin(), n, out.sense.begin());
  out.senseLength = static_cast<std::uint8_t>(n);
  // Sense handed back with the status is consumed, as with autosense.
  if (n) pendingSense_ = FixedSense(kNoSense, 0, 0);
  return out;
}

ScsiOutcome SimReader::DataIn(const ScsiRequest& request, const std::uint8_t* data,
                              std::uint32_t size) {
  ScsiOutcome out = Good();
  // Copies only into a data-in request that has a buffer, and no more than its length; otherwise
  // it is a GOOD with zero bytes moved.
  const std::uint32_t n = std::min(size, request.length);
  if (request.direction == DataDirection::kIn && request.buffer && n) {
    std::memcpy(request.buffer, data, n);
    out.bytesTransferred = n;
  }
  return out;
}

ScsiOutcome SimReader::ReadWrite(const ScsiRequest& request) {
  const bool read = request.cdb[0] == kOpRead10;
  if (!card_) return CheckCondition(request, kNotReady, 0x3A, 0x00);  // medium not present
  const std::uint32_t lba = LoadBe32(&request.cdb[2]);
  // The block count is 16 bits, at most 65535, so the byte count below fits in 32 bits.
  const std::uint32_t blocks = (std::uint32_t{request.cdb[7]} << 8) | request.cdb[8];
  // Sums in 64 bits so an lba near 2^32 cannot wrap; with last LBA 0xFFFFFF, lba 0xFFFFFF and one
  // block give 0x1000000, allowed, while two blocks fail.
  if (std::uint64_t{lba} + blocks > std::uint64_t{card_->LastLba()} + 1) {
    return CheckCondition(request, kIllegalRequest, 0x21, 0x00);  // LBA out of range
  }
  const std::uint32_t bytes = blocks * kSectorSize;
  // The host's buffer must hold what the command moves; a shorter one is a host error.
  if (request.length < bytes || (bytes && !request.buffer) ||
      request.direction != (read ? DataDirection::kIn : DataDirection::kOut)) {
    return CheckCondition(request, kIllegalRequest, 0x24, 0x00);  // invalid field in CDB
  }
  if (read) {
    if (cardProfile_.readsTimeOut) {
      return TransportError(ETIMEDOUT, ErrorKind::kTimeout);
    }
    if (cardProfile_.probeFails && lba == 0) {
      return CheckCondition(request, kMediumError, 0x11, 0x00);  // unrecovered read error
    }
    // Taken before the read, while KnockReads is checked after it, so the count includes this
    // read: with vanishAtKnock 2 the second knock read returns its data and the next command
    // fails.
    const bool knock = card_->IsKnockBlock(lba);
    if (!card_->Read(lba, blocks, request.buffer)) {
      return CheckCondition(request, kMediumError, 0x11, 0x00);  // unrecovered read error
    }
    ScsiOutcome out = Good();
    out.bytesTransferred = bytes;
    const int vanishAt = cardProfile_.vanishAtKnock;
    if (knock && vanishAt > 0 && card_->KnockReads() >= vanishAt) vanished_ = true;
    return out;
  }
  if (!card_->Write(lba, blocks, request.buffer)) {
    return CheckCondition(request, kMediumError, 0x0C, 0x00);  // write error
  }
  ScsiOutcome out = Good();
  out.bytesTransferred = bytes;
  return out;
}

ScsiOutcome SimReader::Execute(const ScsiRequest& request) {
  // Counted first, so every command, even one refused as vanished, moves toward a fault's
  // atCommand; since the count only grows, a fault strikes at most once.
  ++commands_;
  if (card_ && cardProfile_.commandMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(cardProfile_.commandMilliseconds));
  }
  // Checked before the fault, so a fault whose command arrives while vanished never fires.
  if (vanished_) return TransportError(ENODEV, ErrorKind::kNotConnected);
  if (fault_.kind != SimFaultKind::kNone && fault_.atCommand == commands_) {
    switch (fault_.kind) {
      case SimFaultKind::kFail:
        return CheckCondition(request, kMediumError, 0x11, 0x00);
      case SimFaultKind::kTimeout:
        return TransportError(ETIMEDOUT, ErrorKind::kTimeout);
      case SimFaultKind::kVanish:
        vanished_ = true;
        return TransportError(ENODEV, ErrorKind::kNotConnected);
      case SimFaultKind::kNone:
        break;
    }
  }
  return Answer(request);
}

ScsiOutcome SimReader::Answer(const ScsiRequest& request) {
  switch (request.cdb[0]) {
    case kOpTestUnitReady:
      return card_ ? Good() : CheckCondition(request, kNotReady, 0x3A, 0x00);
    case kOpRequestSense: {  // hands over the sense kept from the last failure
      std::array<std::uint8_t, 18> sense = pendingSense_;
      pendingSense_ = FixedSense(kNoSense, 0, 0);
      // With no card and nothing pending, reports medium not present, as TEST UNIT READY does.
      if (!card_ && sense[2] == kNoSense) sense = FixedSense(kNotReady, 0x3A, 0x00);
      // The pending sense is cleared even when the allocation length in byte 4 is 0 and nothing is
      // copied.
      return DataIn(request, sense.data(), std::min<std::uint32_t>(request.cdb[4], 18));
    }
    case kOpInquiry: {
      std::array<std::uint8_t, 44> data{};
      data[1] = 0x80;  // removable medium
      data[2] = 0x02;
      data[3] = 0x02;
      // Additional length 31 limits the answer to the standard 36 bytes, though the array is
      // larger.
      data[4] = 31;
      PutText(&data[8], 8, readerProfile_.vendor);
      PutText(&data[16], 16, readerProfile_.product);
      PutText(&data[32], 4, "1.00");
      return DataIn(request, data.data(), std::min<std::uint32_t>(request.cdb[4], 36));
    }
    case kOpReadCapacity10: {
      std::uint32_t lastLba = 0;
      if (card_) {
        lastLba = card_->LastLba();
      } else if (readerProfile_.emptyCapacity) {
        lastLba = readerProfile_.emptyCapacity;
      } else {
        return CheckCondition(request, kNotReady, 0x3A, 0x00);
      }
      std::array<std::uint8_t, 8> data{};
      StoreBe32(&data[0], lastLba);
      StoreBe32(&data[4], kSectorSize);
      return DataIn(request, data.data(), 8);
    }
    case kOpRead10:
    case kOpWrite10:
      return ReadWrite(request);
    case kOpVendorQuery: {
      // Only a maker's reader answers, and only with the two expected bytes at 14 and 15; anything
      // else gets the same invalid opcode sense as an unknown command.
      if (!readerProfile_.makersReader || request.cdb[14] != 0x42 || request.cdb[15] != 0x56) {
        return CheckCondition(request, kIllegalRequest, 0x20, 0x00);
      }
      std::array<std::uint8_t, 32> data{};
      std::memcpy(&data[16], "23102", 5);
      return DataIn(request, data.data(), 32);
    }
    default:
      return CheckCondition(request, kIllegalRequest, 0x20, 0x00);  // invalid opcode
  }
}

}  // namespace brevan::platform::sim
