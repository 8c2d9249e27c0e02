#include <gtest/gtest.h>

#include "device/data_out_guard.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"
#include "platform/trace.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/trace_lines.h"

namespace brevan::device {
namespace {

using Lines = std::vector<std::string>;
using platform::kEmptyHandle;
using platform::kInvalidHandle;

using testing::TraceLines;

TEST(OpenDrive, PhysicalDriveZeroNeverReachesThePlatform) {
  testing::ScriptedBackend backend;
  platform::LineMemo memo;
  MpProcessCtrlSys device;
  device.SetMemoAndFlags(&memo, 1);
  platform::DriveHandle slot = kEmptyHandle;
  EXPECT_FALSE(device.OpenDrive(kOpenPhysical, 0, "", slot));
  EXPECT_TRUE(backend.opened.empty());
  EXPECT_EQ(slot, kEmptyHandle);
  EXPECT_EQ(memo.Lines(), Lines{"Input drive description error."});

  EXPECT_TRUE(device.OpenDrive(kOpenPhysical, 2, "", slot));
  EXPECT_EQ(backend.opened, Lines{"/dev/physical2"});
}

TEST(OpenDrive, AnOccupiedSlotIsClosedFirstAndKeptWhenThatFails) {
  testing::ScriptedBackend backend;
  MpProcessCtrlSys device;
  platform::DriveHandle slot = 0x77;
  backend.closeSucceeds = false;
  EXPECT_FALSE(device.OpenDrive(kOpenByName, 0, "sdb", slot));
  EXPECT_EQ(slot, 0x77u);
  EXPECT_TRUE(backend.opened.empty());

  backend.closeSucceeds = true;
  EXPECT_TRUE(device.OpenDrive(kOpenByName, 0, "sdb", slot));
  EXPECT_EQ(backend.closed, (std::vector<platform::DriveHandle>{0x77, 0x77}));
  EXPECT_EQ(slot, 0x40u);
}

TEST(OpenDrive, TheWholeNameIsUsedAsGiven) {
  testing::ScriptedBackend backend;
  MpProcessCtrlSys device;
  platform::DriveHandle slot = kEmptyHandle;
  ASSERT_TRUE(device.OpenDrive(kOpenByName, 0, "sdab", slot));
  EXPECT_EQ(backend.opened, Lines{"/dev/sdab"});
}

class DriveSlots : public testing::SimFixture {};

TEST_F(DriveSlots, FailedOpenLeavesTheInvalidValueWhichThenFailsToClose) {
  platform::LineMemo memo;
  MpProcessCtrlSys device;
  device.SetMemoAndFlags(&memo, 1);
  TraceLines trace;
  platform::DriveHandle slot = kEmptyHandle;
  EXPECT_FALSE(device.OpenDrive(kOpenByName, 0, "sim7", slot));
  EXPECT_EQ(slot, kInvalidHandle);
  EXPECT_FALSE(device.CloseDrive(slot));
  EXPECT_EQ(slot, kInvalidHandle);
  EXPECT_EQ(memo.Lines(), (Lines{"sim:sim7 :: Open Drive fail.", "Close Drive fail."}));
  EXPECT_EQ(trace.lines,
            (Lines{"sim:sim7 :: Open Drive fail.", "First open error", "Close Drive fail."}));
}

TEST_F(DriveSlots, OpenCloseAndTheEmptySlot) {
  const std::string drive = Add("brevan");
  platform::LineMemo memo;
  MpProcessCtrlSys device;
  device.SetMemoAndFlags(&memo, 1);
  platform::DriveHandle slot = kEmptyHandle;
  ASSERT_TRUE(device.OpenDrive(kOpenByName, 0, drive, slot));
  EXPECT_NE(slot, kEmptyHandle);
  EXPECT_NE(slot, kInvalidHandle);
  EXPECT_TRUE(device.CloseDrive(slot));
  EXPECT_EQ(slot, kEmptyHandle);
  EXPECT_TRUE(device.CloseDrive(slot));
  EXPECT_EQ(memo.Lines(), (Lines{"sim:sim0 :: Open Drive success.", "Close Drive success.",
                                 "The Handle is NULL."}));
}

TEST_F(DriveSlots, QuietObjectsTraceTheirOwnMessagesOnly) {
  const std::string drive = Add("brevan");
  platform::LineMemo memo;
  MpProcessCtrlSys device;
  device.SetMemoAndFlags(&memo, 0);
  TraceLines trace;
  platform::DriveHandle slot = kEmptyHandle;
  std::vector<std::string> drives;
  EXPECT_EQ(device.ListRemovableDrives(drives), 1);
  ASSERT_TRUE(device.OpenDrive(kOpenByName, 0, drive, slot));
  ASSERT_TRUE(device.CloseDrive(slot));
  EXPECT_TRUE(memo.Lines().empty());
  EXPECT_EQ(trace.lines.front(), "sim0");
  EXPECT_NE(std::find(trace.lines.begin(), trace.lines.end(), "Close Drive success."),
            trace.lines.end());
}

TEST(ListRemovableDrives, TrimsNamesSkipsBlanksAndStopsAtTwentySix) {
  testing::ScriptedBackend backend;
  MpProcessCtrlSys device;
  std::vector<std::string> drives;
  EXPECT_EQ(device.ListRemovableDrives(drives), 2);
  EXPECT_EQ(drives, (Lines{"e", "f"}));

  platform::sim::SimBackend sim;
  platform::SetCurrentBackend(&sim);
  for (int i = 0; i < 30; ++i) sim.AddReader(*platform::sim::FindSimProfile("empty"));
  EXPECT_EQ(device.ListRemovableDrives(drives), 26);
  EXPECT_EQ(drives.back(), "sim25");
  platform::SetCurrentBackend(&backend);
}

TEST(DataOutAllowed, OneLineSaysWhyAndThatNothingWasSent) {
  testing::ScriptedBackend backend;
  std::string line = "unchanged";
  EXPECT_TRUE(DataOutAllowed(0x40, &line));
  EXPECT_EQ(line, "unchanged");
  backend.writeRefusal = "sdb1 is mounted on /media/card";
  EXPECT_FALSE(DataOutAllowed(0x40, &line));
  EXPECT_EQ(line, "Data Out refused: sdb1 is mounted on /media/card; nothing was sent.");
  EXPECT_TRUE(backend.executed.empty());
}

}  // namespace
}  // namespace brevan::device
