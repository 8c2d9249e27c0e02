#include "shell/hfunction.h"

#include "platform/system_version_source.h"
#include "shell/os_version_name.h"

namespace brevan::shell {

std::string GetOsVersionName() {
  const auto registry = platform::SystemVersionRegistry();
  return OsVersionName(platform::SystemVersionRecord(), *registry);
}

std::uint8_t HubRestartFlagFor(std::string_view osName) {
  return osName.find("Microsoft Windows 7") == std::string_view::npos ? 1 : 0;
}

}  // namespace brevan::shell
