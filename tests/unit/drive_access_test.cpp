/*
 * Covers the drive layer of MpProcessCtrlSys: opening and closing into a handle slot, DriveSession
 * owning one slot, the removable-drive scan with its callbacks, the drive list and the data-out
 * guard. Tests run either on a ScriptedBackend, which records opened paths and closed handles, or
 * on the fixture's simulated readers. A slot holds kEmptyHandle when nothing was asked of the
 * system, kInvalidHandle after a failed open, or a real handle.
 */
#include <gtest/gtest.h>

#include "device/data_out_guard.h"
#include "device/drive_session.h"
#include "device/mp_process_ctrl_sys.h"
#include "device/removable_drive_scan.h"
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

// Physical number 0 is refused before the backend is asked, leaving the slot empty and a
// description error in the memo. Number 2 opens "/dev/physical2" on the scripted backend.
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

// An occupied slot is closed before the new open. When that close fails, the open fails too, the
// slot keeps 0x77 and nothing is opened. On the retry, the closed list shows 0x77 twice (the
// failed close and the successful one), and the slot takes the scripted handle 0x40.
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

// "sdab" is not cut short; the full name is put after "/dev/".
TEST(OpenDrive, TheWholeNameIsUsedAsGiven) {
  testing::ScriptedBackend backend;
  MpProcessCtrlSys device;
  platform::DriveHandle slot = kEmptyHandle;
  ASSERT_TRUE(device.OpenDrive(kOpenByName, 0, "sdab", slot));
  EXPECT_EQ(backend.opened, Lines{"/dev/sdab"});
}

class DriveSlots : public testing::SimFixture {};

// The failed open stores kInvalidHandle rather than kEmptyHandle, so a later close is attempted
// and fails. "First open error" goes only to the trace, not the memo.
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

// Closing resets the slot to kEmptyHandle. A second close of the empty slot still returns true and
// only logs "The Handle is NULL.".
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

// With flag 0 the memo stays empty, while the trace still gets the listed drive names and the
// close message.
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

// A session can end through its destructor, through Close or through Release. Each present drive
// shows exactly one close. After a failed open, the destructor and Close both try to close the
// invalid value, while Release drops it without any close.
TEST_F(DriveSlots, ASessionClosesItsSlotOnceWhateverTheOpenGave) {
  enum class End { kSessionEnd, kClose, kRelease };
  struct Case {
    bool present;
    End end;
    Lines memo;
  } cases[] = {
      {true, End::kSessionEnd, {"sim:sim0 :: Open Drive success.", "Close Drive success."}},
      {true, End::kClose, {"sim:sim0 :: Open Drive success.", "Close Drive success."}},
      // A failed open leaves the invalid value, and closing that only logs.
      {false, End::kSessionEnd, {"sim:sim9 :: Open Drive fail.", "Close Drive fail."}},
      {false, End::kClose, {"sim:sim9 :: Open Drive fail.", "Close Drive fail."}},
      {false, End::kRelease, {"sim:sim9 :: Open Drive fail."}},
  };
  const std::string drive = Add("brevan");
  for (const auto& c : cases) {
    platform::LineMemo memo;
    MpProcessCtrlSys device;
    device.SetMemoAndFlags(&memo, 1);
    platform::DriveHandle handle = kEmptyHandle;
    {
      DriveSession session(device);
      EXPECT_EQ(session.Handle(), kEmptyHandle);
      EXPECT_EQ(session.Open(c.present ? drive : "sim9"), c.present);
      EXPECT_EQ(session.IsOpen(), c.present);
      handle = session.Handle();
      EXPECT_EQ(handle == kInvalidHandle, !c.present);
      if (c.end == End::kClose) {
        EXPECT_EQ(session.Close(), c.present);
      } else if (c.end == End::kRelease) {
        session.Release();
      }
      if (c.end != End::kSessionEnd) {
        EXPECT_FALSE(session.IsOpen());
      }
    }
    EXPECT_EQ(memo.Lines(), c.memo) << c.present << static_cast<int>(c.end);
    // Nothing is left open behind the session.
    if (c.present) {
      // A further close of the same handle fails on the simulator, which proves the session
      // already closed it.
      EXPECT_FALSE(sim.Close(handle));
    }
  }
}

// With readers sim0 and sim1 added, physical number n opens sim(n-1). So 2 reaches sim1, and 3
// reaches the absent sim2. Number 0 is never asked of the system: the slot stays kEmptyHandle and
// the close logs NULL.
TEST_F(DriveSlots, ASessionOpensByPhysicalNumberUnderTheSameRules) {
  Add("brevan");
  Add("brevan");
  struct Case {
    unsigned number;
    bool opens;
    Lines memo;
  } cases[] = {
      {2, true, {"sim:sim1 :: Open Drive success.", "Close Drive success."}},
      {3, false, {"sim:sim2 :: Open Drive fail.", "Close Drive fail."}},
      // Never asked of the system: the slot stays empty, and its close says so.
      {0, false, {"Input drive description error.", "The Handle is NULL."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    platform::LineMemo memo;
    MpProcessCtrlSys device;
    device.SetMemoAndFlags(&memo, 1);
    {
      DriveSession session(device);
      EXPECT_EQ(session.OpenPhysical(c.number), c.opens);
      EXPECT_EQ(session.IsOpen(), c.opens);
      EXPECT_EQ(session.Handle() == kEmptyHandle, c.number == 0);
    }
    EXPECT_EQ(memo.Lines(), c.memo);
  }
}

// OpenError keeps ENOENT from the failed open, even though Close on the invalid handle has since
// left EBADF as the backend's last error.
TEST_F(DriveSlots, ASessionKeepsTheErrorOfAFailedOpen) {
  MpProcessCtrlSys device;
  DriveSession session(device);
  ASSERT_FALSE(session.Open("sim9"));
  session.Close();
  // The close of the invalid value failed with an error of its own; the open's stays.
  EXPECT_EQ(platform::CurrentBackend().LastError().code, EBADF);
  EXPECT_EQ(session.OpenError().code, ENOENT);
  EXPECT_EQ(session.OpenError().text, "No such file or directory");
}

// sim0 fails every open (100 failures), sim1 is cardless, sim2 holds a card and sim3 a second
// brand. The callback returning false stops the scan, yet the return and the listed count are
// always 4. opened is not called for sim0, hence opened.size() + 1 == seen.size(). Command 0x25
// goes once to each opened drive that is scanned, so sim1 and sim2 make 2.
TEST_F(DriveSlots, TheScanTellsWhatEachDriveGaveAndStopsWhenAsked) {
  sim.FailOpens(Add("brevan"), 1, 100);
  Add("empty");
  Add("brevan");
  Add("qj");
  // name, opened, capacity read, last LBA
  using Seen = std::tuple<std::string, bool, bool, std::uint32_t>;
  struct Case {
    bool readCapacity;
    std::vector<Seen> seen;
  } cases[] = {
      // The caller stops at the first card; the last drive is never touched.
      {true, {{"sim0", false, false, 0}, {"sim1", true, false, 0}, {"sim2", true, true, 0xFFFFFF}}},
      // Without capacities nothing is sent, and every drive is seen.
      {false,
       {{"sim0", false, false, 0},
        {"sim1", true, false, 0},
        {"sim2", true, false, 0},
        {"sim3", true, false, 0}}},
  };
  for (const auto& c : cases) {
    sim.ClearCommands();
    MpProcessCtrlSys device;
    DriveScanCalls calls;
    calls.readCapacity = c.readCapacity;
    std::vector<std::string> opened;
    int listed = -1;
    calls.listed = [&listed](int count) { listed = count; };
    calls.opened = [&opened](const std::string& name) { opened.push_back(name); };
    std::vector<Seen> seen;
    calls.scanned = [&seen](const ScannedDrive& d) {
      seen.emplace_back(d.name, d.opened, d.capacityRead, d.lastLba);
      // Returning true goes on to the next drive. Stopping once a capacity is read matches the
      // detection scan stopping at its first card.
      return !d.capacityRead;
    };
    EXPECT_EQ(ScanRemovableDrives(device, calls), 4);
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(seen, c.seen) << c.readCapacity;
    EXPECT_EQ(opened.size() + 1, seen.size()) << c.readCapacity;
    EXPECT_EQ(CommandsWith(0x25).size(), c.readCapacity ? 2u : 0u);
    for (const auto& command : sim.Commands()) EXPECT_NE(command.drive, "sim3");
  }
}

// The scripted backend gives two names, "e" and "f". With 30 simulated readers the list stops at
// 26, ending with "sim25".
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
  // The scripted backend is made current again before the local SimBackend goes out of scope.
  platform::SetCurrentBackend(&backend);
}

// With no refusal, DataOutAllowed returns true and leaves the line as it was. With a refusal, the
// line wraps the backend's reason, and the empty executed list shows that no command was sent.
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
