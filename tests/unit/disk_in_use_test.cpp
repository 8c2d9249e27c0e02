// The data guard on Linux: which disks may receive data, read from a sysfs tree and a mount
// table that each test writes.
#include "platform/linux/disk_in_use.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/linux_backend.h"

namespace brevan::platform::linux_os {
namespace {

namespace fs = std::filesystem;

class DiskInUse : public ::testing::Test {
 protected:
  DiskInUse() {
    std::string pattern = (fs::temp_directory_path() / "brevan-use-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "sys" / "block");
    // A card reader with one partition, a second reader, and the system disk.
    Disk("sdb", "8:16", "1", {{"sdb1", "8:17"}});
    Disk("sdc", "8:32", "1", {{"sdc1", "8:33"}});
    Disk("sda", "8:0", "0", {{"sda1", "8:1"}, {"sda2", "8:2"}});
    Mounts({"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw",
            "40 22 0:5 / /dev rw shared:2 - devtmpfs udev rw"});
  }
  ~DiskInUse() override { fs::remove_all(root); }

  void Disk(const std::string& name, const std::string& dev, const char* removable,
            std::initializer_list<std::pair<std::string, std::string>> parts) {
    const fs::path dir = root / "sys" / "block" / name;
    fs::create_directories(dir / "device");
    fs::create_directories(dir / "holders");
    std::ofstream(dir / "dev") << dev << "\n";
    std::ofstream(dir / "removable") << removable << "\n";
    for (const auto& [part, partDev] : parts) {
      fs::create_directories(dir / part / "holders");
      std::ofstream(dir / part / "dev") << partDev << "\n";
      std::ofstream(dir / part / "partition") << part.back() << "\n";
    }
  }
  void Mounts(std::initializer_list<std::string> lines) {
    std::ofstream out(root / "mountinfo", std::ios::trunc);
    for (const auto& line : lines) out << line << "\n";
  }
  std::string Refusal(unsigned major, unsigned minor) {
    return DataWriteRefusal((root / "sys").string(), (root / "mountinfo").string(), major, minor);
  }

  fs::path root;
};

TEST_F(DiskInUse, AnUnmountedRemovableDiskMayBeWrittenWhicheverNodeIsAsked) {
  EXPECT_EQ(Refusal(8, 16), "");
  EXPECT_EQ(Refusal(8, 17), "");
  EXPECT_EQ(Refusal(8, 32), "");
}

TEST_F(DiskInUse, AMountAnywhereOnTheDiskRefusesTheWholeDisk) {
  struct Case {
    const char* mount;
    unsigned minor;  // the node asked about, on sdb
    const char* refusal;
  } cases[] = {
      {"50 22 8:17 / /media/u/CARD rw - vfat /dev/sdb1 rw", 16, "sdb1 is mounted on /media/u/CARD"},
      {"50 22 8:17 / /media/u/CARD rw - vfat /dev/sdb1 rw", 17, "sdb1 is mounted on /media/u/CARD"},
      // A file system on the whole disk, with optional fields before the separator.
      {"50 22 8:16 / /mnt rw shared:7 master:2 - exfat /dev/sdb rw", 16, "sdb is mounted on /mnt"},
      // btrfs shows an anonymous device number; its source still names the partition.
      {"50 22 0:47 / /srv/my\\040card rw - btrfs /dev/sdb1 rw", 16,
       "sdb1 is mounted on /srv/my\\040card"},
      // A mount on the other reader or a partition whose name only starts alike: sdb is free.
      {"50 22 8:33 / /media/other rw - vfat /dev/sdc1 rw", 16, ""},
      {"50 22 0:48 / /media/x rw - vfat /dev/sdb10 rw", 16, ""},
  };
  for (const auto& c : cases) {
    Mounts({"22 1 8:1 / / rw - ext4 /dev/sda1 rw", c.mount});
    EXPECT_EQ(Refusal(8, c.minor), c.refusal) << c.mount;
  }
}

TEST_F(DiskInUse, FixedDisksHoldersUnknownDevicesAndAnUnreadableTableAreRefused) {
  EXPECT_EQ(Refusal(8, 0), "sda is not a removable disk");
  EXPECT_EQ(Refusal(8, 2), "sda is not a removable disk");
  EXPECT_EQ(Refusal(8, 99), "the device 8:99 is not a disk this system lists");

  fs::create_directories(root / "sys" / "block" / "sdb" / "sdb1" / "holders" / "dm-0");
  EXPECT_EQ(Refusal(8, 16), "sdb1 is in use by dm-0");
  EXPECT_EQ(Refusal(8, 32), "");

  fs::remove(root / "mountinfo");
  EXPECT_EQ(Refusal(8, 32), "the mount table cannot be read");
}

// In use is asked apart from removable: a fixed disk nobody mounts is free, a mounted one is not.
TEST_F(DiskInUse, InUseLooksAtMountsAndHoldersWhetherRemovableOrNot) {
  Disk("sdd", "8:48", "0", {{"sdd1", "8:49"}});
  const std::string sys = (root / "sys").string();
  const std::string table = (root / "mountinfo").string();
  EXPECT_EQ(DiskInUseReason(sys, table, 8, 48), "");
  EXPECT_EQ(Refusal(8, 48), "sdd is not a removable disk");
  EXPECT_EQ(DiskInUseReason(sys, table, 8, 0), "sda1 is mounted on /");
  EXPECT_EQ(DiskInUseReason(sys, table, 8, 99), "the device 8:99 is not a disk this system lists");
  fs::create_directories(root / "sys" / "block" / "sdd" / "sdd1" / "holders" / "md0");
  EXPECT_EQ(DiskInUseReason(sys, table, 8, 48), "sdd1 is in use by md0");
}

TEST_F(DiskInUse, TheBackendAsksAboutTheDeviceBehindTheHandle) {
  LinuxBackend backend((root / "sys").string(), "/dev", (root / "mountinfo").string());
  std::string why;
  EXPECT_FALSE(backend.DataWriteAllowed(0x1234, &why));
  EXPECT_EQ(why, "the drive is not open");
  // /dev/null opens like a drive but is no disk at all.
  const DriveHandle handle = backend.Open("/dev/null");
  ASSERT_NE(handle, kInvalidHandle);
  EXPECT_FALSE(backend.DataWriteAllowed(handle, &why));
  EXPECT_EQ(why, "the drive is not a block device");
  EXPECT_TRUE(backend.Close(handle));
}

}  // namespace
}  // namespace brevan::platform::linux_os
