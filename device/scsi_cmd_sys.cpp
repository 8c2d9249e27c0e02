/*
 * Every command leaves through Send. SendCdb and SendStdCommand fill an SptdRequest, SendAndCheck
 * fixes its block length at 16 and calls SendSptd, and SendSptd turns the request into a backend
 * request for Send. Send asks CommandAllowed before the backend. It keeps the outcome and its
 * judgement in `last_` and `lastReply_`, which LastOutcome, LastReply and SendAndCheck read.
 * CheckStatus then turns the outcome into log lines.
 */
#include "device/scsi_cmd_sys.h"

#include <cstdio>
#include <string>

#include "device/data_out_guard.h"
#include "device/scsi_request_of.h"
#include "platform/backend.h"
#include "platform/scsi_opcodes.h"

namespace brevan::device {

Reply ScsiCmdSys::Send(const platform::ScsiRequest& request, platform::ScsiOutcome& header) {
  std::string refusal;
  if (!CommandAllowed(request.handle, request.cdb.data(), request.direction, request.length,
                      &refusal)) {
    Log(refusal, true);
    // A refused request gets a default outcome, so no status from an earlier command is left in
    // `header`.
    header = platform::ScsiOutcome{};
    lastReply_ = Reply::kRefused;
  } else {
    header = platform::CurrentBackend().Execute(request);
    lastReply_ = JudgeReply(header);
  }
  // Recorded on both branches, so LastOutcome always matches the latest call.
  last_ = header;
  return lastReply_;
}

bool ScsiCmdSys::SendSptd(SptdRequest& request) {
  Send(ToScsiRequest(request), request.header);
  // True only means the system call came back; a CHECK CONDITION still gives true here and is
  // judged by CheckStatus.
  request.success = request.header.sent;
  return request.success;
}

bool ScsiCmdSys::CheckStatus(bool success, const platform::ScsiOutcome& returned) {
  // This overload only yields kGood, kNotSent or kDeviceStatus; kRefused shares the not-sent
  // branch only for completeness.
  switch (JudgeReply(success, returned.scsiStatus)) {
    case Reply::kGood:
      return true;
    case Reply::kNotSent:
    case Reply::kRefused:
      Log("GetLastError : " + std::to_string(returned.error.code), true);
      ReportSystemError(returned.error);
      return false;
    case Reply::kDeviceStatus:
      break;
  }
  Log("ScsiStatus : " + std::to_string(returned.scsiStatus), true);
  Log("SenseInfoLength : " + std::to_string(returned.senseLength), true);
  // One line per sense byte as two upper-case hex digits, bounded by both senseLength and the
  // array. With senseLength 18, that is 18 lines.
  for (std::size_t i = 0; i < returned.senseLength && i < returned.sense.size(); ++i) {
    char line[4];
    std::snprintf(line, sizeof line, "%02X", returned.sense[i]);
    Log(line, true);
  }
  return false;
}

bool ScsiCmdSys::ReportSystemError(const platform::SystemError& error) {
  // An error without text counts as no error: nothing is logged, not even the code.
  if (error.text.empty()) return true;
  Log(error.text, true);
  Log(std::to_string(error.code), true);
  if (error.kind == platform::ErrorKind::kTimeout) {
    Log("## ERROR: Process timeout ##", true);
  } else if (error.kind == platform::ErrorKind::kNotConnected) {
    Log("## ERROR: The device is not connected ##", true);
  }
  return false;
}

bool ScsiCmdSys::SendAndCheck(SptdRequest& request) {
  // Forced for every caller. The standard commands fill only bytes 0 and 4 and leave the rest
  // zero.
  request.cdbLength = 16;
  const bool sent = SendSptd(request);
  // A block the guard kept back has said why; no system error follows it.
  if (lastReply_ == Reply::kRefused) return false;
  return CheckStatus(sent, request.header);
}

bool ScsiCmdSys::SendCdb(const ScsiCommand& command) {
  SptdRequest request{};
  request.cdb = command.cdb;
  request.handle = command.handle;
  request.direction = command.direction;
  request.transferLength = command.transferLength;
  request.timeout = command.timeout;
  request.dataBuffer = command.buffer;
  // Only this path passes a sense request through; SendStdCommand leaves it at zero.
  request.senseWanted = command.senseWanted;
  return SendAndCheck(request);
}

bool ScsiCmdSys::SendStdCommand(const ScsiCommand& command) {
  SptdRequest request{};
  request.handle = command.handle;
  request.dataBuffer = command.buffer;
  switch (command.selector) {
    case kSelectRequestSense:
      request.cdb[0] = platform::kOpRequestSense;
      // Allocation length 18 in byte 4 matches the 18-byte transfer; the caller's timeout is used.
      request.cdb[4] = 18;
      request.transferLength = 18;
      request.direction = kDataIn;
      request.timeout = command.timeout;
      break;
    case kSelectInquiry:
      request.cdb[0] = platform::kOpInquiry;
      request.cdb[4] = 0x80;
      request.transferLength = 44;
      request.direction = kDataIn;
      // The timeout here is fixed at 5 seconds and the caller's is ignored; the buffer must hold
      // at least 44 bytes.
      request.timeout = 5;
      break;
    default:
      // Unknown selector: nothing is built, nothing is sent.
      Log("Unknown command selector : " + std::to_string(command.selector), true);
      return false;
  }
  return SendAndCheck(request);
}

}  // namespace brevan::device
