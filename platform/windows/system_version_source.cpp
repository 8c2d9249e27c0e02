// Windows: the version record from the kernel itself (RtlGetVersion), which reports the system
// that really runs; GetVersionExA answers what the program's compatibility settings pretend.
// The registry is the local machine's.
#include "platform/system_version_source.h"

#include <windows.h>

namespace brevan::platform {
namespace {

class MachineRegistry final : public VersionRegistry {
 public:
  std::optional<std::string> ProductType() const override {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    char value[80];
    DWORD size = sizeof value;
    const LONG read = ::RegQueryValueExA(key, "ProductType", nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(value), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS) return std::nullopt;
    return std::string(value, size);
  }

  bool HasHotfixQ246009() const override {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                        "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
      return false;
    }
    ::RegCloseKey(key);
    return true;
  }
};

// RtlGetVersion's record, as ntdll fills it.
struct KernelVersionRecord {
  ULONG size;
  ULONG major;
  ULONG minor;
  ULONG build;
  ULONG platformId;
  WCHAR servicePack[128];
  USHORT servicePackMajor;
  USHORT servicePackMinor;
  USHORT suiteMask;
  UCHAR productType;
  UCHAR reserved;
};
static_assert(sizeof(KernelVersionRecord) == sizeof(OSVERSIONINFOEXW));

}  // namespace

std::optional<OsVersionRecord> SystemVersionRecord() {
  using GetVersion = LONG(WINAPI*)(KernelVersionRecord*);
  const auto getVersion = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  KernelVersionRecord kernel{};
  kernel.size = sizeof kernel;
  if (!getVersion || getVersion(&kernel) != 0) return std::nullopt;
  OsVersionRecord record;
  record.major = kernel.major;
  record.minor = kernel.minor;
  record.build = kernel.build;
  record.platformId = kernel.platformId;
  // The service-pack name is plain ASCII ("Service Pack 1"); anything else is shown as '?'.
  for (const WCHAR c : kernel.servicePack) {
    if (c == 0) break;
    record.servicePack += c < 0x80 ? static_cast<char>(c) : '?';
  }
  record.extended = true;
  record.suiteMask = kernel.suiteMask;
  record.productType = kernel.productType;
  return record;
}

std::unique_ptr<VersionRegistry> SystemVersionRegistry() {
  return std::make_unique<MachineRegistry>();
}

}  // namespace brevan::platform
