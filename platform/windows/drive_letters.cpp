/*
 * Implements the drive-letter interface with the system's calls and converts between a drive name
 * and its raw volume path "\\.\E:", upper-casing the letter both ways.
 */
#include "platform/windows/drive_letters.h"

#include <windows.h>

namespace brevan::platform::windows_os {
namespace {

class SystemLetters : public DriveLetters {
 public:
  std::uint32_t Present() override { return ::GetLogicalDrives(); }
  bool IsRemovable(char letter) override {
    // For 'E' this builds "E:\", the root form the drive-type call takes.
    const char root[] = {letter, ':', '\\', '\0'};
    return ::GetDriveTypeA(root) == DRIVE_REMOVABLE;
  }
  std::uintptr_t Open(const std::string& path, std::uint32_t& error) override {
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    // 0 on success, so a caller can test the error alone.
    error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    // A failed open gives INVALID_HANDLE_VALUE, which reads as all bits set.
    return reinterpret_cast<std::uintptr_t>(handle);
  }
  bool Close(std::uintptr_t handle, std::uint32_t& error) override {
    if (::CloseHandle(reinterpret_cast<HANDLE>(handle))) return true;
    error = ::GetLastError();
    return false;
  }
};

// 'e' gives 'E', 'E' stays, and anything not an ASCII letter gives 0.
char UpperLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

}  // namespace

DriveLetters& SystemDriveLetters() {
  // One instance, made on the first call, serves every caller.
  static SystemLetters letters;
  return letters;
}

std::string VolumePath(const std::string& name) {
  const char letter = name.empty() ? 0 : UpperLetter(name[0]);
  if (letter == 0) return {};
  return std::string("\\\\.\\") + letter + ":";
}

char VolumeLetter(const std::string& path) {
  // Only the exact six-character form matches: "\\.\e:" gives 'E', while "\\.\E:\" or "\\.\EF"
  // give 0.
  if (path.size() != 6 || path.compare(0, 4, "\\\\.\\") != 0 || path[5] != ':') return 0;
  return UpperLetter(path[4]);
}

}  // namespace brevan::platform::windows_os
