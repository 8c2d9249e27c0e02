// A sysfs tree in a scratch folder holding the block devices a test names.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brevan::testing {

class FakeSysfs : public ::testing::Test {
 protected:
  FakeSysfs() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevan-sys-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root / "block");
  }
  ~FakeSysfs() override { std::filesystem::remove_all(root); }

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

  std::filesystem::path root;
};

}  // namespace brevan::testing
