// Volume arrivals and removals reaching the headless loop as the system sends them.
#include "platform/windows/device_change_window.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on
#include <gtest/gtest.h>

#include <thread>

#include "detection/device_change.h"
#include "platform/headless_loop.h"

namespace brevan::platform::windows_os {
namespace {

DEV_BROADCAST_VOLUME Volume(DWORD unitMask) {
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  volume.dbcv_unitmask = unitMask;
  return volume;
}

TEST(DeviceEventFromMessage, VolumesCarryTheirUnitMaskAndOthersAreNoVolume) {
  const DEV_BROADCAST_VOLUME volume = Volume(1u << 4);
  auto event = DeviceEventFromMessage(DBT_DEVICEARRIVAL, &volume, sizeof volume);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->eventCode, kDeviceArrival);
  EXPECT_TRUE(event->isVolume);
  EXPECT_EQ(event->unitMask, 1u << 4);
  EXPECT_EQ(detection::DriveLetterFromUnitMask(event->unitMask), 'E');

  DEV_BROADCAST_HDR port{};
  port.dbch_size = sizeof port;
  port.dbch_devicetype = DBT_DEVTYP_PORT;
  event = DeviceEventFromMessage(DBT_DEVICEREMOVECOMPLETE, &port, sizeof port);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->eventCode, kDeviceRemoveComplete);
  EXPECT_FALSE(event->isVolume);

  // A volume header too short to hold a unit mask is not taken as a volume.
  DEV_BROADCAST_VOLUME cut = Volume(1u << 4);
  cut.dbcv_size = sizeof(DEV_BROADCAST_HDR);
  event = DeviceEventFromMessage(DBT_DEVICEARRIVAL, &cut, sizeof cut);
  ASSERT_TRUE(event);
  EXPECT_FALSE(event->isVolume);
  EXPECT_FALSE(DeviceEventFromMessage(DBT_DEVICEARRIVAL, nullptr, 0));
  EXPECT_FALSE(DeviceEventFromMessage(DBT_DEVICEARRIVAL, &volume, 4));
}

// The system sends the change from elsewhere while the loop pauses: the loop's wait on its
// event and the thread's messages lets the window take it, and the source hands it on.
TEST(DeviceChangeWindow, ASentVolumeArrivalReachesTheLoopsHandler) {
  HeadlessLoop loop;
  auto source = OpenDeviceChangeWindow();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->Fd(), -1);
  std::vector<DeviceEvent> events;
  loop.WatchEvents(*source, [&] {
    for (const DeviceEvent& e : source->ReadEvents()) events.push_back(e);
  });
  const HWND window = ::FindWindowW(L"BrevanInsideDeviceChanges", nullptr);
  ASSERT_NE(window, nullptr);
  std::thread system([window] {
    DEV_BROADCAST_VOLUME arrival = Volume(1u << 6);
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&arrival));
    DEV_BROADCAST_VOLUME removal = Volume(1u << 6);
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                   reinterpret_cast<LPARAM>(&removal));
  });
  for (int i = 0; i < 100 && events.size() < 2; ++i) loop.ProcessEventsFor(20);
  system.join();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].eventCode, kDeviceArrival);
  EXPECT_TRUE(events[0].isVolume);
  EXPECT_EQ(detection::DriveLetterFromUnitMask(events[0].unitMask), 'G');
  EXPECT_EQ(events[1].eventCode, kDeviceRemoveComplete);
}

}  // namespace
}  // namespace brevan::platform::windows_os
