// libudev, loaded the first time device events are asked for rather than at every start: the
// commands that never watch for devices (most of what a script runs) start without it.
#pragma once

#include <libudev.h>

#include <string>

namespace brevan::platform::linux_os {

// The library functions the device-event source calls, each named once here.
// clang-format off
#define BREVAN_UDEV_FUNCTIONS(F)                     \
  F(udev_new)                                        \
  F(udev_unref)                                      \
  F(udev_monitor_new_from_netlink)                   \
  F(udev_monitor_filter_add_match_subsystem_devtype) \
  F(udev_monitor_enable_receiving)                   \
  F(udev_monitor_get_fd)                             \
  F(udev_monitor_receive_device)                     \
  F(udev_monitor_unref)                              \
  F(udev_device_get_action)                          \
  F(udev_device_get_devtype)                         \
  F(udev_device_get_parent_with_subsystem_devtype)   \
  F(udev_device_get_property_value)                  \
  F(udev_device_get_sysattr_value)                   \
  F(udev_device_get_sysname)                         \
  F(udev_device_unref)
// clang-format on

struct UdevLibrary {
#define BREVAN_UDEV_SLOT(name) decltype(&::name) name = nullptr;
  BREVAN_UDEV_FUNCTIONS(BREVAN_UDEV_SLOT)
#undef BREVAN_UDEV_SLOT
};

// Loads the library once per process (the first caller does, others wait for it) and keeps it
// for the process's life. Null when it, or one of its functions, cannot be had; `error` then
// says what was missing.
const UdevLibrary* LoadUdevLibrary(std::string* error = nullptr);

}  // namespace brevan::platform::linux_os
