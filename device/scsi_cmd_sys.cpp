#include "device/scsi_cmd_sys.h"

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/scsi_opcodes.h"

namespace brevan::device {

bool ScsiCmdSys::SendSptd(SptdRequest& request) {
  platform::ScsiRequest req;
  req.handle = request.handle;
  req.style = platform::PassThroughStyle::kDirect;
  req.cdb = request.cdb;
  req.cdbLength = request.cdbLength;
  req.direction = ToDataDirection(request.direction);
  req.buffer = request.dataBuffer;
  req.length = request.transferLength;
  req.timeoutSeconds = request.timeout;
  // Unless the caller asks for it, no sense data is asked for: a failing command reports its
  // status, and the sense stays with the device for a REQUEST SENSE.
  req.senseWanted = request.senseWanted;
  request.header = platform::CurrentBackend().Execute(req);
  request.success = request.header.sent;
  last_ = request.header;
  return request.success;
}

bool ScsiCmdSys::CheckStatus(bool success, const platform::ScsiOutcome& returned) {
  if (!success) {
    Log("GetLastError : " + std::to_string(returned.error.code), true);
    ReportSystemError(returned.error);
    return false;
  }
  if (returned.scsiStatus != 0) {
    Log("ScsiStatus : " + std::to_string(returned.scsiStatus), true);
    Log("SenseInfoLength : " + std::to_string(returned.senseLength), true);
    for (std::size_t i = 0; i < returned.senseLength && i < returned.sense.size(); ++i) {
      char line[4];
      std::snprintf(line, sizeof line, "%02X", returned.sense[i]);
      Log(line, true);
    }
    return false;
  }
  return true;
}

bool ScsiCmdSys::ReportSystemError(const platform::SystemError& error) {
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
  request.cdbLength = 16;
  const bool sent = SendSptd(request);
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
