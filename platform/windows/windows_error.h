// A Windows error code as the device layer reports it: the code, the system's text and a kind.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_error.h"

namespace brevan::platform::windows_os {

// The codes the device layer tells apart, the system's published values.
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorSemTimeout = 121;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr std::uint32_t kErrorPrivilegeNotHeld = 1314;

// 121 is a timeout, 1167 a device that is gone, 5 and 1314 a missing right.
ErrorKind WindowsErrorKind(std::uint32_t code);

// The system's message for the code (FormatMessageA, at most 80 characters as the logs have
// always shown it), without the line break the system ends it with; empty when it has none.
std::string WindowsErrorText(std::uint32_t code);

SystemError WindowsError(std::uint32_t code);

}  // namespace brevan::platform::windows_os
