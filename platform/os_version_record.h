// The operating system's version record as the system reports it, and the two registry facts
// the display name may need. Only Windows has them; elsewhere there is no record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brevan::platform {

// Platform identifiers.
inline constexpr std::uint32_t kPlatformWin32s = 0;
inline constexpr std::uint32_t kPlatformWindows9x = 1;
inline constexpr std::uint32_t kPlatformNt = 2;

// Suite mask bits and product types, the system's published values.
inline constexpr std::uint16_t kSuiteEnterprise = 0x0002;
inline constexpr std::uint16_t kSuiteDatacenter = 0x0080;
inline constexpr std::uint16_t kSuitePersonal = 0x0200;
inline constexpr std::uint16_t kSuiteBlade = 0x0400;
inline constexpr std::uint8_t kProductWorkstation = 1;
inline constexpr std::uint8_t kProductDomainController = 2;
inline constexpr std::uint8_t kProductServer = 3;

struct OsVersionRecord {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platformId = 0;
  std::string servicePack;  // up to 128 characters
  // Whether the extended form was obtained; suiteMask and productType are only valid then.
  bool extended = false;
  std::uint16_t suiteMask = 0;
  std::uint8_t productType = 0;
};

// The registry reads behind the name, so the name itself stays a pure function.
class VersionRegistry {
 public:
  virtual ~VersionRegistry() = default;
  // The raw "ProductType" value under SYSTEM\CurrentControlSet\Control\ProductOptions, as stored
  // (a terminating NUL included); nothing when the key or the value cannot be read.
  virtual std::optional<std::string> ProductType() const = 0;
  // Whether SOFTWARE\Microsoft\Windows NT\CurrentVersion\Hotfix\Q246009 can be opened.
  virtual bool HasHotfixQ246009() const = 0;
};

}  // namespace brevan::platform
