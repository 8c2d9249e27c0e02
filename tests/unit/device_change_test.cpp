/*
 * Covers how device notifications reach the detection cycle. Unit masks become drive letters, and
 * udev block uevents become arrival or removal events. OnDeviceChange moves the shared state back
 * to the scan step only for volume arrivals. The last test loads libudev and opens a real monitor,
 * so it depends on the machine it runs on.
 */
#include "detection/device_change.h"

#include <gtest/gtest.h>

#include "platform/linux/udev_event_source.h"
#include "platform/linux/udev_library.h"
#include "platform/trace.h"
#include "tests/support/trace_lines.h"

namespace brevan::detection {
namespace {

using platform::DeviceEvent;

// The letter is 'A' plus the index of the lowest set bit, so 1<<4 | 1<<6 gives 'E'. A mask with no
// bit in 0 to 25 gives '[', the character after 'Z', as 0 and 1<<26 both show.
TEST(DriveLetterFromUnitMask, LowestBitWinsAndNoneGivesTheCharacterAfterZ) {
  EXPECT_EQ(DriveLetterFromUnitMask(1u << 0), 'A');
  EXPECT_EQ(DriveLetterFromUnitMask((1u << 4) | (1u << 6)), 'E');
  EXPECT_EQ(DriveLetterFromUnitMask(1u << 25), 'Z');
  EXPECT_EQ(DriveLetterFromUnitMask(0), '[');
  EXPECT_EQ(DriveLetterFromUnitMask(1u << 26), '[');
}

// A restart sets detectState to kDetectScan and the delay to 3 ticks. A removal is only traced,
// with its lowest-bit letter. Non-volume arrivals and other codes such as 0x8001 change neither
// the state nor the trace. When the mask is zero, the trace uses driveName instead of a letter.
TEST(OnDeviceChange, OnlyVolumeArrivalsRestartTheCycle) {
  struct Case {
    DeviceEvent event;
    const char* trace;  // null: nothing traced
    bool restarts;
  } cases[] = {
      {{platform::kDeviceArrival, true, (1u << 4) | (1u << 6), ""}, "USB Device Plug In:E", true},
      {{platform::kDeviceArrival, true, 0, "sdb"}, "USB Device Plug In:sdb", true},
      {{platform::kDeviceRemoveComplete, true, 1u << 3, ""}, "USB Device Plug Out:D", false},
      {{platform::kDeviceArrival, false, 1u << 3, ""}, nullptr, false},
      {{0x8001, true, 1u << 3, ""}, nullptr, false},
  };
  for (const auto& c : cases) {
    DetectShared shared;
    shared.detectState = kDetectWatch;
    shared.detectDelayTicks = 1;
    testing::TraceLines trace;
    OnDeviceChange(c.event, shared);
    EXPECT_EQ(trace.lines,
              c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{});
    EXPECT_EQ(shared.detectState, c.restarts ? kDetectScan : kDetectWatch);
    EXPECT_EQ(shared.detectDelayTicks, c.restarts ? 3 : 1);
  }
}

// Arrivals count only for removable sd disks and their partitions. A change counts only when it is
// marked as a media change, and then it gives arrival or removal depending on whether media is
// present. A remove counts even from a non-removable disk.
TEST(TranslateBlockUevent, WhatCountsAsAVolumeComingOrGoing) {
  using platform::linux_os::BlockUevent;
  struct Case {
    BlockUevent in;
    std::uint32_t code;
  } cases[] = {
      {{"add", "disk", "sdb", true, false, true}, platform::kDeviceArrival},
      {{"add", "partition", "sdb", true, false, true}, platform::kDeviceArrival},
      {{"add", "disk", "sda", false, false, true}, 0},  // a fixed disk
      {{"add", "disk", "nvme0n1", true, false, true}, 0},
      {{"add", "disk", "loop3", true, false, true}, 0},
      {{"change", "disk", "sdb", true, true, true}, platform::kDeviceArrival},  // card in
      {{"change", "disk", "sdb", true, true, false}, platform::kDeviceRemoveComplete},
      {{"change", "disk", "sdb", true, false, true}, 0},  // not a media change
      {{"remove", "partition", "sdc", false, false, false}, platform::kDeviceRemoveComplete},
  };
  for (const auto& c : cases) {
    const DeviceEvent e = platform::linux_os::TranslateBlockUevent(c.in);
    EXPECT_EQ(e.eventCode, c.code) << c.in.action << " " << c.in.devtype << " " << c.in.diskName;
    // Code 0 means the uevent is ignored, so the volume flag and the name are checked only on
    // translated events.
    if (c.code) {
      EXPECT_TRUE(e.isVolume);
      EXPECT_EQ(e.driveName, c.in.diskName);
    }
  }
}

TEST(UdevEventSource, LoadsLibudevWhenFirstAskedAndListensForBlockDevices) {
  std::string error;
  const platform::linux_os::UdevLibrary* lib = platform::linux_os::LoadUdevLibrary(&error);
  ASSERT_NE(lib, nullptr) << error;
  EXPECT_TRUE(error.empty()) << error;
  // A second call, without an error pointer, returns the same library object instead of loading it
  // again.
  EXPECT_EQ(platform::linux_os::LoadUdevLibrary(), lib);  // loaded once
  // The monitor is set up through the loaded functions and, with nothing plugged in meanwhile,
  // has nothing to tell.
  auto source = platform::linux_os::OpenUdevEventSource();
  ASSERT_NE(source, nullptr);
  EXPECT_GE(source->Fd(), 0);
  EXPECT_TRUE(source->Description() == "udev" || source->Description() == "kernel");
  EXPECT_TRUE(source->ReadEvents().empty());
}

}  // namespace
}  // namespace brevan::detection
