// The display name of the operating system, built from its version record.
#pragma once

#include <optional>
#include <string>

#include "platform/os_version_record.h"

namespace brevan::shell {

// The record, its published values and the registry are read from the system by the platform
// layer; the name made of them is policy, here.
using platform::kPlatformNt;
using platform::kPlatformWin32s;
using platform::kPlatformWindows9x;
using platform::kProductDomainController;
using platform::kProductServer;
using platform::kProductWorkstation;
using platform::kSuiteBlade;
using platform::kSuiteDatacenter;
using platform::kSuiteEnterprise;
using platform::kSuitePersonal;
using platform::OsVersionRecord;
using platform::VersionRegistry;

// "Microsoft Windows 7, Professional Service Pack 1(Build 7601)\n" and the like. Empty without a
// record or for an unknown platform; "0" when only the basic record was available and the
// product type could not be read from the registry.
std::string OsVersionName(const std::optional<OsVersionRecord>& record,
                          const VersionRegistry& registry);

}  // namespace brevan::shell
