// Where the version record and the registry come from on the system this is built for.
#pragma once

#include <memory>
#include <optional>

#include "platform/os_version_record.h"

namespace brevan::platform {

// The record, preferably in its extended form; nothing when the system keeps none.
std::optional<OsVersionRecord> SystemVersionRecord();

// The system's registry, or one that holds nothing.
std::unique_ptr<VersionRegistry> SystemVersionRegistry();

}  // namespace brevan::platform
