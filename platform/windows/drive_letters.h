// The drive letters of this machine and what kind of drive each is.
#pragma once

#include <cstdint>
#include <string>

namespace brevan::platform::windows_os {

class DriveLetters {
 public:
  virtual ~DriveLetters() = default;
  // Bit 0 = A: and so on, as GetLogicalDrives gives them.
  virtual std::uint32_t Present() = 0;
  // Whether the root ("E:\") is a removable drive (GetDriveTypeA).
  virtual bool IsRemovable(char letter) = 0;
  // Opens a path as CreateFileA does for a raw drive; the handle value, or all bits set with
  // `error` holding the system's code.
  virtual std::uintptr_t Open(const std::string& path, std::uint32_t& error) = 0;
  // False with `error` when the system refuses.
  virtual bool Close(std::uintptr_t handle, std::uint32_t& error) = 0;
};

DriveLetters& SystemDriveLetters();

// "\\.\E:" for a drive name whose first character is a letter; empty otherwise.
std::string VolumePath(const std::string& name);
// The upper-case drive letter of a volume path ("\\.\E:"), or 0 for any other path.
char VolumeLetter(const std::string& path);

}  // namespace brevan::platform::windows_os
