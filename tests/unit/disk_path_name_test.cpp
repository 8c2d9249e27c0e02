// Disks named the way users name them: a device path, or one of the links udev makes for a
// disk, resolved to the kernel name, and only to a whole SCSI disk.
#include "platform/linux/disk_path_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/linux_backend.h"
#include "tests/support/fake_sysfs.h"

namespace brevan::platform::linux_os {
namespace {

namespace fs = std::filesystem;

// A /dev of regular files and links beside the fake sysfs: what is resolved is the path.
class DiskPathName : public testing::FakeSysfs {
 protected:
  DiskPathName() {
    fs::create_directories(dev / "disk" / "by-id");
    for (const char* node : {"sdb", "sdb1", "sda", "loop0", "sdq"}) std::ofstream(dev / node);
    Disk("sdb", "1");
    Disk("sda", "0");
    Disk("loop0", "0", false);
    // A partition's sysfs entry lies inside its disk's, reached through the class folder.
    fs::create_directories(root / "block" / "sdb" / "sdb1");
    std::ofstream(root / "block" / "sdb" / "sdb1" / "partition") << "1\n";
    fs::create_directories(root / "class" / "block");
    fs::create_directory_symlink("../../block/sdb/sdb1", root / "class" / "block" / "sdb1");
    Link("usb-Generic_Card_Reader-0:0", "../../sdb");
    Link("usb-Generic_Card_Reader-0:0-part1", "../../sdb1");
    Link("loop-image", "../../loop0");
    Link("dangling", "../../sdx");
    Link("outside", (scratch.Path() / "elsewhere").string());
    std::ofstream(scratch.Path() / "elsewhere");
  }

  void Link(const std::string& name, const std::string& target) {
    fs::create_symlink(target, dev / "disk" / "by-id" / name);
  }

  std::string Resolve(const std::string& given, std::string& why) {
    return DiskNameFromPath(given, root.string(), dev.string(), why);
  }

  fs::path dev = scratch.Path() / "dev";
};

TEST_F(DiskPathName, PathsAndLinksToAWholeDiskGiveItsKernelName) {
  const std::string byId = (dev / "disk" / "by-id").string();
  struct Case {
    std::string given;
    std::string name;
  } cases[] = {
      {(dev / "sdb").string(), "sdb"},
      {byId + "/usb-Generic_Card_Reader-0:0", "sdb"},
      {(dev / "disk" / ".." / "sdb").string(), "sdb"},
      {(dev / "sda").string(), "sda"},  // a fixed disk is named; the data guard decides on it
      {"sdb", "sdb"},                   // a kernel name stays as it is
      {"sim0", "sim0"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(Resolve(c.given, why), c.name) << c.given << ": " << why;
  }
  // The backend hands the name on; the name is then checked like any other.
  LinuxBackend backend(root.string(), dev.string());
  std::string why;
  EXPECT_EQ(backend.DriveNameFor(byId + "/usb-Generic_Card_Reader-0:0", why), "sdb");
  EXPECT_TRUE(backend.HasDrive("sdb"));
}

TEST_F(DiskPathName, AnythingButAWholeScsiDiskIsRefusedWithItsReason) {
  const std::string byId = (dev / "disk" / "by-id").string();
  struct Case {
    std::string given;
    std::string why;  // a part of the reason
  } cases[] = {
      {byId + "/usb-Generic_Card_Reader-0:0-part1",
       "is the partition sdb1; name the whole disk, sdb"},
      {(dev / "sdb1").string(), "is the partition sdb1; name the whole disk, sdb"},
      {byId + "/loop-image", "which is not a SCSI disk"},
      {(dev / "sdq").string(), "which is not a SCSI disk"},  // a node sysfs does not know
      {byId + "/dangling", "No such file or directory"},
      {(dev / "nothing").string(), "No such file or directory"},
      {byId + "/outside", "is not a disk in " + dev.string()},
      {byId, "is not a disk in " + dev.string()},
      {"../sdb", "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(Resolve(c.given, why), "") << c.given;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.given << ": " << why;
    EXPECT_EQ(why.rfind(c.given, 0), 0u) << "the reason names what was given: " << why;
  }
}

}  // namespace
}  // namespace brevan::platform::linux_os
