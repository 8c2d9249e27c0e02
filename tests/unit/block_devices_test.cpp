#include "platform/linux/block_devices.h"

#include <gtest/gtest.h>

#include "platform/linux/linux_backend.h"
#include "platform/sim/sim_backend.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/trace_lines.h"

namespace brevan::platform::linux_os {
namespace {

using testing::FakeSysfs;

TEST_F(FakeSysfs, ScsiDisksInKernelOrderWithTheirRemovableFlag) {
  Disk("sdaa", "1");
  Disk("sdb", "1");
  Disk("sda", "0");
  Disk("sdz", "0");
  Disk("loop0", "0", false);  // not a SCSI disk
  Disk("nvme0n1", "0");
  Disk("sdc", nullptr);  // no attribute: not removable
  const auto disks = ListScsiDisks(root.string());
  std::vector<std::string> names;
  for (const auto& d : disks) names.push_back(d.name + (d.removable ? "+" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"sda", "sdb+", "sdc", "sdz", "sdaa+"}));

  LinuxBackend backend(root.string(), "/dev");
  EXPECT_EQ(backend.ListRemovableDrives(), (std::vector<std::string>{"sdb", "sdaa"}));
  // Physical drives count from 0 in kernel order, removable or not.
  const char* physical[] = {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdz", "/dev/sdaa"};
  for (unsigned n = 0; n < 5; ++n) EXPECT_EQ(backend.PhysicalDrivePath(n), physical[n]) << n;
  EXPECT_NE(backend.PhysicalDrivePath(5).rfind("/dev/sd", 0), 0u);
  // Device commands take SCSI disks only, removable or not (the data guard decides on writes).
  EXPECT_TRUE(backend.HasDrive("sdz"));
  EXPECT_TRUE(backend.HasDrive("sdb"));
  for (const char* other : {"sdq", "../sda", "loop0", "nvme0n1", "sd", "SDB"}) {
    EXPECT_FALSE(backend.HasDrive(other)) << other;
  }
  Disk("zram0", "0");
  Disk("vda", "0");
  EXPECT_FALSE(backend.HasDrive("zram0"));
  EXPECT_FALSE(backend.HasDrive("vda"));
}

TEST_F(FakeSysfs, MissingSysfsListsNothing) {
  EXPECT_TRUE(ListScsiDisks((root / "nowhere").string()).empty());
}

TEST_F(FakeSysfs, DeviceNumberOnlyFromAWellFormedAttribute) {
  struct Case {
    const char* name;
    const char* dev;  // the attribute's text; null: no attribute
    bool found;
    DeviceNumber number;
  } cases[] = {
      {"sdb", "8:16\n", true, {8, 16}},
      {"sdc", "65:0", true, {65, 0}},  // no newline
      {"sdd", nullptr, false, {}},
      {"sde", "8-16\n", false, {}},
      {"sdf", "8:\n", false, {}},
      {"sdg", ":16\n", false, {}},
      {"sdh", "8:16x\n", false, {}},
      {"sdi", "8:16\n\n", false, {}},
      {"sdj", "-8:16\n", false, {}},
      {"sdk", "", false, {}},
      {"sdl", "99999999999:1\n", false, {}},  // beyond what the kernel gives
  };
  for (const auto& c : cases) {
    Disk(c.name, "1", true, c.dev);
    const auto number = DiskDeviceNumber(c.name, root.string());
    ASSERT_EQ(number.has_value(), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(*number, c.number) << c.name;
    }
  }
  // A name that is not plain is never looked up, even where a file of that name exists.
  Disk("sdm", "1", true, "8:192\n");
  EXPECT_FALSE(DiskDeviceNumber("../block/sdm", root.string()));
}

TEST(LinuxBackend, OpenFailuresAndUnknownHandles) {
  LinuxBackend backend("/nonexistent-sys", "/nonexistent-dev");
  EXPECT_EQ(backend.Open("/nonexistent-dev/sdb"), kInvalidHandle);
  EXPECT_EQ(backend.LastError().code, ENOENT);
  EXPECT_FALSE(backend.Close(kInvalidHandle));
  ScsiRequest request;
  request.handle = 12345;
  const ScsiOutcome out = backend.Execute(request);
  EXPECT_FALSE(out.sent);
  EXPECT_EQ(out.error.code, EBADF);
}

TEST(LinuxBackend, ANonScsiFileOpensButCommandsFailCleanly) {
  // /dev/null takes the open flags of a drive; SG_IO on it is refused by the kernel.
  LinuxBackend backend;
  const DriveHandle handle = backend.Open("/dev/null");
  ASSERT_NE(handle, kInvalidHandle);
  ScsiRequest request;
  request.handle = handle;
  request.cdb[0] = 0x00;
  const ScsiOutcome out = backend.Execute(request);
  EXPECT_FALSE(out.sent);
  EXPECT_NE(out.error.code, 0);
  EXPECT_TRUE(backend.Close(handle));
  EXPECT_FALSE(backend.Close(handle));
}

// Opens each path in turn, asks to dismount it and closes it again, as every drive open does;
// returns the trace lines about the skipped dismount.
std::vector<std::string> DismountLines(Backend& backend, const std::vector<std::string>& paths) {
  testing::TraceLines trace;
  for (const std::string& path : paths) {
    const DriveHandle handle = backend.Open(path);
    EXPECT_NE(handle, kInvalidHandle) << path;
    backend.Dismount(handle);
    backend.Close(handle);
  }
  std::vector<std::string> lines;
  for (const std::string& line : trace.lines) {
    if (line.rfind("Dismount skipped", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST(SkippedDismount, TracedOncePerDriveForEachBackendObject) {
  const std::vector<std::string> paths = {"/dev/null", "/dev/zero", "/dev/null", "/dev/zero"};
  LinuxBackend first;
  const auto lines = DismountLines(first, paths);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("/dev/null"), std::string::npos);
  EXPECT_NE(lines[1].find("/dev/zero"), std::string::npos);
  EXPECT_TRUE(DismountLines(first, paths).empty());
  // A new backend, as in a new run, says it again.
  LinuxBackend second;
  EXPECT_EQ(DismountLines(second, paths), lines);

  sim::SimBackend simulated;
  const std::string a = simulated.DrivePath(simulated.AddReader(*sim::FindSimProfile("brevan")));
  const std::string b = simulated.DrivePath(simulated.AddReader(*sim::FindSimProfile("empty")));
  EXPECT_EQ(DismountLines(simulated, {a, a, b, a, b}).size(), 2u);
}

}  // namespace
}  // namespace brevan::platform::linux_os
