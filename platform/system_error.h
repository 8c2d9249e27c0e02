// A system error as the device layer reports it: a code, the system's text and a kind.
#pragma once

#include <string>

namespace brevan::platform {

enum class ErrorKind {
  kNone,          // no error
  kTimeout,       // the transport gave up waiting for the device
  kNotConnected,  // the device is gone
  kNoPermission,  // refused for a missing right: file permission or privilege
  kOther,
};

struct SystemError {
  int code = 0;      // the system's error number (errno)
  std::string text;  // the system's message for it; may be empty
  ErrorKind kind = ErrorKind::kNone;

  bool failed() const { return kind != ErrorKind::kNone; }
};

}  // namespace brevan::platform
