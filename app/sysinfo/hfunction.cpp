/*
 * Builds the OS version name from the system version record and registry; HubRestartFlagFor gives
 * 0 for a name containing "Microsoft Windows 7", otherwise 1.
 */
#include "app/sysinfo/hfunction.h"

#include "app/sysinfo/os_version_name.h"
#include "app/sysinfo/system_version_source.h"

namespace brevan::sysinfo {

std::string GetOsVersionName() {
  const auto registry = SystemVersionRegistry();
  return OsVersionName(SystemVersionRecord(), *registry);
}

std::uint8_t HubRestartFlagFor(std::string_view osName) {
  return osName.find("Microsoft Windows 7") == std::string_view::npos ? 1 : 0;
}

}  // namespace brevan::sysinfo
