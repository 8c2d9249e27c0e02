// The checks the vendor query helper makes before it sends anything: the name, sysfs's word on
// the disk, and the node actually opened.
#include "platform/linux/checked_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/linux/raw_io_capability.h"
#include "tests/support/fake_sysfs.h"

namespace brevan::platform::linux_os {
namespace {

namespace fs = std::filesystem;

class CheckedDiskTest : public testing::FakeSysfs {
 protected:
  CheckedDiskTest() {
    Disk("sda", "0", true, "8:0\n");   // the system disk
    Disk("sdb", "1", true, "8:16\n");  // a card reader
    Disk("sdc", "1", true);            // removable, but no device number
    Disk("nvme0n1", "1", false, "259:0\n");
    Disk("loop0", "1", false, "7:0\n");
    dev = root / "dev";
    fs::create_directories(dev);
  }

  DiskOpen Open(const std::string& name, std::string& why) {
    return disk.Open(name, root.string(), dev.string(), why);
  }

  // Opens `name`, expecting a refusal that says `because`, with nothing left open.
  void ExpectRefused(const std::string& name, const std::string& because) {
    std::string why;
    EXPECT_EQ(Open(name, why), DiskOpen::kRefused) << name;
    EXPECT_NE(why.find(because), std::string::npos) << why;
    EXPECT_EQ(disk.Fd(), -1);
  }

  fs::path dev;
  CheckedDisk disk;
};

TEST_F(CheckedDiskTest, OnlyAPlainNameOfARemovableScsiDiskPasses) {
  struct Case {
    const char* name;
    const char* why;  // null: accepted
  } cases[] = {
      {"sdb", nullptr},
      {"sda", "not a removable disk"},
      {"sdc", "no device number"},
      {"sdq", "no SCSI disk"},
      {"nvme0n1", "no SCSI disk"},
      {"loop0", "no SCSI disk"},
      {"../block/sdb", "not a kernel disk name"},
      {"/dev/sdb", "not a kernel disk name"},
      {"..", "not a kernel disk name"},
      {"sdb/..", "not a kernel disk name"},
      {"SDB", "not a kernel disk name"},
      {"sdb ", "not a kernel disk name"},
      {"", "not a kernel disk name"},
  };
  for (const auto& c : cases) {
    DeviceNumber number;
    std::string why;
    EXPECT_EQ(CheckRemovableDisk(c.name, root.string(), number, why), c.why == nullptr) << c.name;
    if (c.why) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    } else {
      EXPECT_EQ(number, (DeviceNumber{8, 16}));
    }
  }
}

TEST(IsBlockDevice, TheNodeMustBeThatDisksBlockDevice) {
  struct Case {
    const char* what;
    mode_t type;
    unsigned major;
    unsigned minor;
    bool accepted;
  } cases[] = {
      {"the disk", S_IFBLK, 8, 16, true},
      {"another disk", S_IFBLK, 8, 32, false},
      {"another major", S_IFBLK, 65, 16, false},
      {"a partition's minor", S_IFBLK, 8, 17, false},
      {"a character device of that number", S_IFCHR, 8, 16, false},
      {"a regular file", S_IFREG, 0, 0, false},
  };
  for (const auto& c : cases) {
    struct stat node {};
    node.st_mode = c.type | 0660;
    node.st_rdev = makedev(c.major, c.minor);
    std::string why;
    EXPECT_EQ(IsBlockDevice(node, DeviceNumber{8, 16}, why), c.accepted) << c.what;
    EXPECT_EQ(why.empty(), c.accepted) << c.what;
  }
}

TEST_F(CheckedDiskTest, ANodeThatIsNotTheDiskIsRefusedAfterOpening) {
  std::ofstream(dev / "sdb") << "not a device";
  ExpectRefused("sdb", "not a block device");

  // A link is not followed, not even to the right kind of file.
  fs::remove(dev / "sdb");
  fs::create_symlink("/dev/null", dev / "sdb");
  ExpectRefused("sdb", "symbolic link");

  fs::remove(dev / "sdb");
  fs::create_directory(dev / "sdb");
  ExpectRefused("sdb", "is a folder");
}

TEST_F(CheckedDiskTest, NothingIsOpenedForARefusedName) {
  // sda's node is there and would open; the name is refused first.
  std::ofstream(dev / "sda") << "";
  ExpectRefused("sda", "not a removable disk");
}

TEST_F(CheckedDiskTest, AMissingNodeIsAFailureThatSaysSo) {
  std::string why;
  EXPECT_EQ(Open("sdb", why), DiskOpen::kFailed);
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

TEST_F(CheckedDiskTest, TheOpenUsesTheCallersOwnFilePermissionsOnceCapabilitiesAreDropped) {
  // The helper drops every capability but CAP_SYS_RAWIO before it opens anything, so a node the
  // caller may not write is refused even to root, and the refusal is named as a permission one.
  std::ofstream(dev / "sdb") << "";
  fs::permissions(dev / "sdb", fs::perms::owner_read);
  EXPECT_EXIT(
      {
        std::string why;
        if (!KeepOnlyRawIoPermitted(why)) std::fprintf(stderr, "%s\n", why.c_str());
        const DiskOpen result = Open("sdb", why);
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(result == DiskOpen::kFailed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Permission denied.*group disk");
}

// A real block device node with a number of the test's choosing, where the system lets the test
// make one (root, on a file system that allows device nodes).
TEST_F(CheckedDiskTest, ABlockDeviceOfAnotherNumberIsRefusedAndTheRightOneOpens) {
  struct stat loop {};
  if (::stat("/dev/loop0", &loop) != 0 || !S_ISBLK(loop.st_mode)) {
    GTEST_SKIP() << "no /dev/loop0 to stand in for a disk";
  }
  if (::mknod((dev / "sdb").c_str(), S_IFBLK | 0600, loop.st_rdev) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  const int probe = ::open((dev / "sdb").c_str(), O_RDWR | O_NONBLOCK);
  if (probe < 0) GTEST_SKIP() << "device nodes do not open here";
  ::close(probe);

  ExpectRefused("sdb", "not the disk's 8:16");  // sysfs says 8:16, the node is loop0's

  const std::string number =
      std::to_string(major(loop.st_rdev)) + ":" + std::to_string(minor(loop.st_rdev)) + "\n";
  Disk("sdb", "1", true, number.c_str());
  std::string why;
  EXPECT_EQ(Open("sdb", why), DiskOpen::kOpen) << why;
  EXPECT_GE(disk.Fd(), 0);

  // Standard output closed: the disk is not opened behind its number, where the reply would go.
  EXPECT_EXIT(
      {
        ::close(1);
        CheckedDisk again;
        std::string error;
        if (again.Open("sdb", root.string(), dev.string(), error) != DiskOpen::kOpen) std::_Exit(1);
        struct stat out {};
        std::_Exit(again.Fd() > 2 && ::fstat(1, &out) == 0 && S_ISCHR(out.st_mode) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brevan::platform::linux_os
