#include "shell/os_version_name.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace brevan::shell {
namespace {

// The registry read uses a buffer of this many bytes; a longer value is a failed read.
constexpr std::size_t kProductTypeBuffer = 80;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

bool Is(const OsVersionRecord& r, std::uint32_t major, std::uint32_t minor) {
  return r.major == major && r.minor == minor;
}

char SecondServicePackChar(const OsVersionRecord& r) {
  return r.servicePack.size() >= 2 ? r.servicePack[1] : '\0';
}

std::string Windows9xName(const OsVersionRecord& r) {
  if (Is(r, 4, 0)) {
    const char c = SecondServicePackChar(r);
    return std::string("Microsoft Windows 95 ") + (c == 'C' || c == 'B' ? "OSR2" : "");
  }
  if (Is(r, 4, 10)) {
    return std::string("Microsoft Windows 98 ") + (SecondServicePackChar(r) == 'A' ? "SE" : "");
  }
  if (Is(r, 4, 90)) return "Microsoft Windows Millennium Edition";
  return {};
}

std::string NtBaseName(const OsVersionRecord& r) {
  if (Is(r, 6, 1)) return "Microsoft Windows 7, ";
  if (Is(r, 6, 0)) return "Microsoft Windows Vista, ";
  if (Is(r, 5, 2)) return "Microsoft Windows Server 2003 family, ";
  if (Is(r, 5, 1)) return "Microsoft Windows XP ";
  if (Is(r, 5, 0)) return "Microsoft Windows 2000 ";
  if (r.major <= 4) return "Microsoft Windows NT ";
  return {};
}

std::string ExtendedEdition(const OsVersionRecord& r) {
  const auto has = [&](std::uint16_t bit) { return (r.suiteMask & bit) != 0; };
  if (r.productType == kProductWorkstation) {
    if (r.major == 4) return "Workstation 4.0 ";
    return has(kSuitePersonal) ? "Home Edition " : "Professional ";
  }
  if (r.productType != kProductServer) return {};
  if (Is(r, 5, 2)) {
    if (has(kSuiteDatacenter)) return "Datacenter Edition ";
    if (has(kSuiteEnterprise)) return "Enterprise Edition ";
    if (r.suiteMask == kSuiteBlade) return "Web Edition ";
    return "Standard Edition ";
  }
  if (Is(r, 5, 0)) {
    if (has(kSuiteDatacenter)) return "Datacenter Server ";
    if (has(kSuiteEnterprise)) return "Advanced Server ";
    return "Server ";
  }
  return has(kSuiteEnterprise) ? "Server 4.0, Enterprise Edition " : "Server 4.0 ";
}

// The edition from the registry's product type; nothing when the value cannot be had.
std::optional<std::string> RegistryEdition(const VersionRegistry& registry) {
  auto value = registry.ProductType();
  if (!value || value->size() > kProductTypeBuffer) return std::nullopt;
  // Stored with its terminating NUL; the text ends at the first one.
  value->resize(std::min(value->size(), value->find('\0')));
  if (EqualsIgnoringCase(*value, "WINNT")) return "Workstation ";
  if (EqualsIgnoringCase(*value, "LANMANNT")) return "Server ";
  if (EqualsIgnoringCase(*value, "SERVERNT")) return "Advanced Server ";
  return std::string();
}

std::string BuildPart(const OsVersionRecord& r, const VersionRegistry& registry) {
  const std::string build = std::to_string(r.build & 0xFFFF);
  if (r.major == 4 && EqualsIgnoringCase(r.servicePack, "Service Pack 6") &&
      registry.HasHotfixQ246009()) {
    return "Service Pack 6a (Build " + build + ")\n";
  }
  return r.servicePack + "(Build " + build + ")\n";
}

}  // namespace

std::string OsVersionName(const std::optional<OsVersionRecord>& record,
                          const VersionRegistry& registry) {
  if (!record) return {};
  const OsVersionRecord& r = *record;
  switch (r.platformId) {
    case kPlatformWin32s:
      return "Microsoft Win32s";
    case kPlatformWindows9x:
      return Windows9xName(r);
    case kPlatformNt: {
      std::string name = NtBaseName(r);
      if (r.extended) {
        name += ExtendedEdition(r);
      } else {
        const auto edition = RegistryEdition(registry);
        if (!edition) return "0";
        name += *edition;
      }
      return name + BuildPart(r, registry);
    }
    default:
      return {};
  }
}

}  // namespace brevan::shell
