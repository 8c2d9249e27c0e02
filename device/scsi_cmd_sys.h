// The low-level sender: fills the direct pass-through request, issues it and turns the outcome
// into log lines. Every command block of the device layer leaves through its Send.
#pragma once

#include "device/common_function.h"
#include "device/scsi_records.h"
#include "device/scsi_reply.h"
#include "platform/scsi_request.h"
#include "platform/system_error.h"

namespace brevan::device {

// Standard command selectors.
inline constexpr std::uint8_t kSelectRequestSense = 3;
inline constexpr std::uint8_t kSelectInquiry = 18;

class ScsiCmdSys : public CommonFunction {
 public:
  // The one way a command block reaches the backend. A block that sends data or changes the
  // medium goes only where the data guard allows it; a refused one is not sent, its line is
  // logged (memo whenever one is set) and it comes back as Reply::kRefused with `header` saying
  // nothing was sent. Otherwise `header` is what came back, judged by JudgeReply.
  Reply Send(const platform::ScsiRequest& request, platform::ScsiOutcome& header);

  // Issues one direct request; stores and returns whether it reached the device and came back.
  bool SendSptd(SptdRequest& request);
  // Judges an outcome: a failed call logs the system error, a non-zero SCSI status logs the
  // status and sense lines. True only for a command that completed with GOOD status.
  bool CheckStatus(bool success, const platform::ScsiOutcome& returned);
  // Logs the system's text for an error, its code and, for a timeout or a vanished device, the
  // line that says so. Returns true (and logs nothing) when the error has no text.
  bool ReportSystemError(const platform::SystemError& error);
  // Sends a caller-built 16-byte command block.
  bool SendCdb(const ScsiCommand& command);
  // Builds the standard command named by the selector and sends it.
  bool SendStdCommand(const ScsiCommand& command);

  // What the last request sent by this object came back with, and how it was judged.
  const platform::ScsiOutcome& LastOutcome() const { return last_; }
  Reply LastReply() const { return lastReply_; }

 private:
  bool SendAndCheck(SptdRequest& request);

  platform::ScsiOutcome last_;
  Reply lastReply_ = Reply::kNotSent;
};

}  // namespace brevan::device
