// How the device layer judges what came back for a command block, in one place: every result a
// caller reads (a described function's true or false, the bytes a read delivered) is taken from
// this judgement.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/scsi_request.h"

namespace brevan::device {

enum class Reply : std::uint8_t {
  kGood,          // sent, and the device answered with GOOD status
  kDeviceStatus,  // sent, and the device answered with another status (CHECK CONDITION, ...)
  kNotSent,       // the system could not send it or it never came back: see the system error
  kRefused,       // the data guard kept it back; nothing reached the device
};

// The reply to a command that was handed to the system (`sent`: the system's call succeeded).
inline Reply JudgeReply(bool sent, std::uint8_t scsiStatus) {
  if (!sent) return Reply::kNotSent;
  return scsiStatus == 0 ? Reply::kGood : Reply::kDeviceStatus;
}
inline Reply JudgeReply(const platform::ScsiOutcome& outcome) {
  return JudgeReply(outcome.sent, outcome.scsiStatus);
}

// The bytes of a read of `asked` bytes that hold what the device delivered: none unless the
// command passed, never more than were asked for.
inline std::uint32_t DeliveredBytes(Reply reply, const platform::ScsiOutcome& outcome,
                                    std::uint32_t asked) {
  return reply == Reply::kGood ? std::min(outcome.bytesTransferred, asked) : 0;
}

}  // namespace brevan::device
