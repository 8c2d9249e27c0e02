// A drive handle is a pointer-sized value living in its caller's slot.
#pragma once

#include <cstdint>

namespace brevan::platform {

using DriveHandle = std::uintptr_t;

// An empty slot.
inline constexpr DriveHandle kEmptyHandle = 0;
// What a failed open leaves in the slot: all bits set.
inline constexpr DriveHandle kInvalidHandle = ~DriveHandle{0};

}  // namespace brevan::platform
