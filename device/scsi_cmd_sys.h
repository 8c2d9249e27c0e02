// The low-level sender: fills the direct pass-through request, issues it and turns the outcome
// into log lines.
#pragma once

#include "device/common_function.h"
#include "device/scsi_records.h"
#include "platform/system_error.h"

namespace brevan::device {

// Standard command selectors.
inline constexpr std::uint8_t kSelectRequestSense = 3;
inline constexpr std::uint8_t kSelectInquiry = 18;

class ScsiCmdSys : public CommonFunction {
 public:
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

  // What the last request sent by this object came back with.
  const platform::ScsiOutcome& LastOutcome() const { return last_; }

 private:
  bool SendAndCheck(SptdRequest& request);

  platform::ScsiOutcome last_;
};

}  // namespace brevan::device
