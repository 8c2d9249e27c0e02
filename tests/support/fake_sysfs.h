// A sysfs tree in a scratch folder holding the block devices a test names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace brevan::testing {

class FakeSysfs : public ::testing::Test {
 protected:
  FakeSysfs() { std::filesystem::create_directories(root / "block"); }

  // A block device: `removable` is the attribute's text (none when null), `scsi` whether it has
  // a device behind it, `dev` its "MAJOR:MINOR" attribute (none when null).
  void Disk(const std::string& name, const char* removable, bool scsi = true,
            const char* dev = nullptr) {
    const std::filesystem::path dir = root / "block" / name;
    std::filesystem::create_directories(dir);
    if (scsi) std::filesystem::create_directories(dir / "device");
    if (removable) std::ofstream(dir / "removable") << removable << "\n";
    if (dev) std::ofstream(dir / "dev") << dev;
  }

  ScratchFolder scratch{"brevan-sys"};
  std::filesystem::path root = scratch.Path();
};

}  // namespace brevan::testing
