// The Windows backend over a stand-in driver: drive letters, opening, the guarded dismount, the
// data guard and the device layer's report of what a driver answered.
#include "platform/windows/windows_backend.h"

#include <gtest/gtest.h>

#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"
#include "tests/support/trace_lines.h"
#include "tests/windows/fake_driver.h"

namespace brevan::platform::windows_os {
namespace {

using testing::FakeDriver;
using testing::FakeLetters;
using testing::TraceLines;

// FSCTL_LOCK_VOLUME and FSCTL_DISMOUNT_VOLUME, the system's values.
constexpr std::uint32_t kLockCode = 0x90018;
constexpr std::uint32_t kDismountCode = 0x90020;

// `driver` and `letters` are declared before `backend`, so both exist when the backend is built
// over them.
class WindowsBackendTest : public ::testing::Test {
 protected:
  WindowsBackendTest() {
    // Bit n stands for letter 'A' + n: bits 2, 4, 5 and 25 give C, E, F and Z. C and F are present
    // but not removable.
    letters.present = (1u << 2) | (1u << 4) | (1u << 5) | (1u << 25);  // C, E, F, Z
    letters.removable = "EZ";
  }
  FakeDriver driver;
  FakeLetters letters;
  WindowsBackend backend{driver, letters};
};

TEST_F(WindowsBackendTest, RemovableLettersInOrderAndTheirPaths) {
  // Only removable letters are listed, in alphabet order, while HasDrive accepts any present
  // letter but only as a bare letter.
  EXPECT_EQ(backend.ListRemovableDrives(), (std::vector<std::string>{"E", "Z"}));
  EXPECT_TRUE(backend.HasDrive("E"));
  EXPECT_TRUE(backend.HasDrive("C"));
  EXPECT_FALSE(backend.HasDrive("D"));
  EXPECT_FALSE(backend.HasDrive("E:\\x"));
  EXPECT_EQ(backend.DrivePath("E"), "\\\\.\\E:");
  // A lowercase letter gives the same uppercase device path.
  EXPECT_EQ(backend.DrivePath("e"), "\\\\.\\E:");
  EXPECT_EQ(backend.PhysicalDrivePath(2), "\\\\.\\PhysicalDrive2");
}

TEST_F(WindowsBackendTest, DismountOnlyAfterTheLockWasGranted) {
  TraceLines trace;
  const DriveHandle locked = backend.Open("\\\\.\\E:");
  backend.Dismount(locked);
  // Exactly two driver calls are made, the lock first and then the dismount.
  ASSERT_EQ(driver.calls.size(), 2u);
  EXPECT_EQ(driver.calls[0].code, kLockCode);
  EXPECT_EQ(driver.calls[1].code, kDismountCode);
  EXPECT_TRUE(trace.Has("Dismounted: \\\\.\\E: after its lock was granted"));
  std::string why;
  EXPECT_TRUE(backend.DataWriteAllowed(locked, &why)) << why;

  // Files open on the volume: the lock is refused and nothing is dismounted.
  driver.calls.clear();
  // The driver answers 5 to the lock code and 0 to anything else; the checks below show the
  // backend treating this as a refused lock.
  driver.answer = [](std::uint32_t code, std::uint8_t*) { return code == kLockCode ? 5u : 0u; };
  const DriveHandle busy = backend.Open("\\\\.\\Z:");
  backend.Dismount(busy);
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].code, kLockCode);
  // rfind at position 0 returning 0 means the last trace line starts with this text.
  EXPECT_EQ(trace.lines.back().rfind("Dismount skipped: \\\\.\\Z: could not be locked", 0), 0u)
      << trace.lines.back();
  EXPECT_FALSE(backend.DataWriteAllowed(busy, &why));
  EXPECT_EQ(why, "Z: is in use (its volume could not be locked)");
}

TEST_F(WindowsBackendTest, DataGoesOnlyToALockedRemovableLetter) {
  std::string why;
  // A fixed letter is refused for data writes even after a dismount attempt.
  const DriveHandle fixed = backend.Open("\\\\.\\C:");
  backend.Dismount(fixed);
  EXPECT_FALSE(backend.DataWriteAllowed(fixed, &why));
  EXPECT_EQ(why, "C: is not a removable drive");
  const DriveHandle physical = backend.Open("\\\\.\\PhysicalDrive1");
  backend.Dismount(physical);
  EXPECT_FALSE(backend.DataWriteAllowed(physical, &why));
  EXPECT_NE(why.find("not a drive letter"), std::string::npos) << why;
  // 0x999 is a handle that Open never returned.
  EXPECT_FALSE(backend.DataWriteAllowed(0x999, &why));
  EXPECT_EQ(why, "the drive is not open");
}

TEST_F(WindowsBackendTest, FailedOpensAndForeignHandles) {
  letters.openError = 2;  // ERROR_FILE_NOT_FOUND
  EXPECT_EQ(backend.Open("\\\\.\\Q:"), kInvalidHandle);
  EXPECT_EQ(backend.LastError().code, 2);
  EXPECT_FALSE(backend.LastError().text.empty());
  // A handle this backend did not open is neither closed nor used.
  EXPECT_FALSE(backend.Close(kInvalidHandle));
  EXPECT_EQ(backend.LastError().code, 6);
  EXPECT_TRUE(letters.closed.empty());
  ScsiRequest request;
  request.handle = 0x4242;
  EXPECT_FALSE(backend.Execute(request).sent);
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(WindowsBackendTest, TheDeviceLogReadsAsTheDriverAnswered) {
  platform::LineMemo memo;
  device::MpProcessCtrlSys device;
  device.SetMemoAndFlags(&memo, 0);
  // The device layer reaches the fixture's backend through this global, so it is cleared again at
  // the end.
  SetCurrentBackend(&backend);
  DriveHandle slot = kEmptyHandle;
  ASSERT_TRUE(device.OpenDrive(device::kOpenByName, 0, "E", slot));
  EXPECT_EQ(letters.opened.back(), "\\\\.\\E:");
  const std::uint8_t cdb[16] = {0x00};
  std::uint8_t buffer[16];

  // Every call answers 121; the memo gets four lines, and the first and third repeat the code.
  driver.answer = [](std::uint32_t, std::uint8_t*) { return 121u; };
  memo.Clear();
  EXPECT_FALSE(device.AccessByCdb(slot, cdb, buffer, 0, 2, 5));
  auto lines = memo.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "GetLastError : 121");
  EXPECT_EQ(lines[2], "121");
  EXPECT_EQ(lines[3], "## ERROR: Process timeout ##");

  driver.answer = [](std::uint32_t, std::uint8_t*) { return 1167u; };
  memo.Clear();
  EXPECT_FALSE(device.AccessByCdb(slot, cdb, buffer, 0, 2, 5));
  lines = memo.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "## ERROR: The device is not connected ##");

  driver.answer = [](std::uint32_t, std::uint8_t* block) {
    // A nonzero SCSI status with success as the answer still fails, and the memo then shows the
    // status and the sense length.
    block[2] = 2;  // status, no sense
    return 0u;
  };
  memo.Clear();
  EXPECT_FALSE(device.AccessByCdb(slot, cdb, buffer, 0, 2, 5));
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"ScsiStatus : 2", "SenseInfoLength : 0"}));

  // With no answer set, the call succeeds.
  driver.answer = nullptr;
  EXPECT_TRUE(device.AccessByCdb(slot, cdb, buffer, 0, 2, 5));
  EXPECT_TRUE(device.CloseDrive(slot));
  // CloseDrive resets the slot to the empty handle.
  EXPECT_EQ(slot, kEmptyHandle);
  SetCurrentBackend(nullptr);
}

}  // namespace
}  // namespace brevan::platform::windows_os
