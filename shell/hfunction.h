// System information for start-up: the operating system's name and what it decides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brevan::shell {

// The running system's display name (see OsVersionName). Linux has no version record, so the
// name is empty there.
std::string GetOsVersionName();

// 1 unless the system's name contains "Microsoft Windows 7": the hub-restart program is started
// on every other system.
std::uint8_t HubRestartFlagFor(std::string_view osName);

}  // namespace brevan::shell
