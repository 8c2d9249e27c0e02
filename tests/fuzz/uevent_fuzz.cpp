// One block-subsystem uevent as udev hands it over. Input: a byte of flags (bit 0 removable,
// bit 1 DISK_MEDIA_CHANGE=1, bit 2 the disk has a size), then the action, the device type and
// the whole disk's name, each ended by a zero byte.
#include <cstdint>
#include <string>

#include "platform/linux/udev_event_source.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"

using namespace brevan::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brevan::fuzz::FuzzInput input(data, size);
  linux_os::BlockUevent uevent;
  const std::uint8_t flags = input.Byte();
  uevent.removable = (flags & 1) != 0;
  uevent.mediaChange = (flags & 2) != 0;
  uevent.hasMedia = (flags & 4) != 0;
  uevent.action = input.Text();
  uevent.devtype = input.Text();
  uevent.diskName = input.Text();

  const DeviceEvent event = linux_os::TranslateBlockUevent(uevent);
  FUZZ_CHECK(event.unitMask == 0);
  FUZZ_CHECK(event.eventCode == 0 || event.eventCode == kDeviceArrival ||
             event.eventCode == kDeviceRemoveComplete);
  if (event.eventCode == 0) return 0;
  // Only SCSI disks are named, always by the whole disk, always as a volume.
  FUZZ_CHECK(event.isVolume && event.driveName == uevent.diskName);
  FUZZ_CHECK(uevent.diskName.rfind("sd", 0) == 0);
  if (event.eventCode == kDeviceArrival) {
    // Only a removable disk arrives, and a card change only when the disk now has a medium.
    FUZZ_CHECK(uevent.removable);
    FUZZ_CHECK(uevent.action == "add" || (uevent.action == "change" && uevent.hasMedia));
  } else {
    FUZZ_CHECK(uevent.action == "remove" || (uevent.action == "change" && !uevent.hasMedia));
  }
  return 0;
}
