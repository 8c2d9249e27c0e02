#include "platform/linux/udev_event_source.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/linux/udev_library.h"
#include "platform/trace.h"

namespace brevan::platform::linux_os {
namespace {

std::string Text(const char* s) {
  return s ? s : "";
}

class UdevEventSource : public DeviceEventSource {
 public:
  UdevEventSource(const UdevLibrary& lib, udev* context, udev_monitor* monitor, std::string source)
      : lib_(lib), udev_(context), monitor_(monitor), source_(std::move(source)) {}
  ~UdevEventSource() override {
    lib_.udev_monitor_unref(monitor_);
    lib_.udev_unref(udev_);
  }

  int Fd() const override { return lib_.udev_monitor_get_fd(monitor_); }
  std::string Description() const override { return source_; }

  std::vector<DeviceEvent> ReadEvents() override {
    std::vector<DeviceEvent> events;
    // The monitor's socket is non-blocking: receive until it is empty.
    while (udev_device* device = lib_.udev_monitor_receive_device(monitor_)) {
      const DeviceEvent event = TranslateBlockUevent(Describe(device));
      if (event.eventCode != 0) events.push_back(event);
      lib_.udev_device_unref(device);
    }
    return events;
  }

 private:
  BlockUevent Describe(udev_device* device) const {
    BlockUevent u;
    u.action = Text(lib_.udev_device_get_action(device));
    u.devtype = Text(lib_.udev_device_get_devtype(device));
    udev_device* disk = device;
    if (u.devtype == "partition") {
      disk = lib_.udev_device_get_parent_with_subsystem_devtype(device, "block", "disk");
    }
    if (disk) {
      u.diskName = Text(lib_.udev_device_get_sysname(disk));
      u.removable = Text(lib_.udev_device_get_sysattr_value(disk, "removable")) == "1";
      const std::string size = Text(lib_.udev_device_get_sysattr_value(disk, "size"));
      u.hasMedia = !size.empty() && size != "0";
    }
    u.mediaChange = Text(lib_.udev_device_get_property_value(device, "DISK_MEDIA_CHANGE")) == "1";
    return u;
  }

  const UdevLibrary& lib_;
  udev* udev_;
  udev_monitor* monitor_;
  std::string source_;
};

}  // namespace

DeviceEvent TranslateBlockUevent(const BlockUevent& u) {
  DeviceEvent event;
  // Only SCSI disks are drives this program can open.
  if (u.diskName.rfind("sd", 0) != 0) return event;
  event.driveName = u.diskName;
  if (u.action == "add" && u.removable) {
    event.eventCode = kDeviceArrival;
    event.isVolume = true;
  } else if (u.action == "change" && u.devtype == "disk" && u.mediaChange && u.removable) {
    // A card put into, or taken out of, a reader that stays plugged in.
    event.eventCode = u.hasMedia ? kDeviceArrival : kDeviceRemoveComplete;
    event.isVolume = true;
  } else if (u.action == "remove") {
    // The attributes are gone with the device; any SCSI disk leaving is reported.
    event.eventCode = kDeviceRemoveComplete;
    event.isVolume = true;
  }
  return event;
}

std::unique_ptr<DeviceEventSource> OpenUdevEventSource() {
  std::string error;
  const UdevLibrary* lib = LoadUdevLibrary(&error);
  if (!lib) {
    SendTrace("device events: " + error);
    return nullptr;
  }
  udev* context = lib->udev_new();
  if (!context) return nullptr;
  // Events through the udev daemon when it runs (devices are set up by then); otherwise the
  // kernel's own, which is all a bare system has.
  struct stat st {};
  const bool daemon = ::stat("/run/udev/control", &st) == 0;
  const char* source = daemon ? "udev" : "kernel";
  udev_monitor* monitor = lib->udev_monitor_new_from_netlink(context, source);
  if (!monitor ||
      lib->udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) < 0 ||
      lib->udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor) lib->udev_monitor_unref(monitor);
    lib->udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevEventSource>(*lib, context, monitor, source);
}

}  // namespace brevan::platform::linux_os
