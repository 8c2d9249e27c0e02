#include "platform/windows/windows_error.h"

#include <windows.h>

namespace brevan::platform::windows_os {

ErrorKind WindowsErrorKind(std::uint32_t code) {
  switch (code) {
    case 0:
      return ErrorKind::kNone;
    case kErrorSemTimeout:
      return ErrorKind::kTimeout;
    case kErrorDeviceNotConnected:
      return ErrorKind::kNotConnected;
    case kErrorAccessDenied:
    case kErrorPrivilegeNotHeld:
      return ErrorKind::kNoPermission;
    default:
      return ErrorKind::kOther;
  }
}

std::string WindowsErrorText(std::uint32_t code) {
  char text[80];
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // One log line per message: the system ends its texts with CR LF (and sometimes a blank).
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

SystemError WindowsError(std::uint32_t code) {
  SystemError error;
  error.code = static_cast<int>(code);
  error.text = WindowsErrorText(code);
  error.kind = WindowsErrorKind(code);
  // A failure without a code is still a failure.
  if (error.kind == ErrorKind::kNone) error.kind = ErrorKind::kOther;
  return error;
}

}  // namespace brevan::platform::windows_os
