// Unix symbolic links planted from a Windows test under Wine, with the system's own programs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace brevan::testing {

// Under Wine: the Unix path of a Windows path whose folder exists; empty elsewhere.
inline std::string UnixPath(const std::string& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  const auto separator = path.rfind('\\');
  if (!unixName || separator == std::string::npos) return {};
  const std::string folder = path.substr(0, separator);
  char* name = unixName(std::wstring(folder.begin(), folder.end()).c_str());
  if (!name) return {};
  std::string text = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  text += '/';
  text += path.substr(separator + 1);
  return text;
}

// Waits up to five seconds for the path to come (or go).
inline bool AwaitPath(const std::string& path, bool present) {
  for (int tries = 0; tries < 50; ++tries) {
    if ((::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    ::Sleep(100);
  }
  return false;
}

// Under Wine: starts one of the system's own Unix programs (in /bin). Wine gives no handle that
// tells when it has ended; the caller waits for its effect.
inline bool RunUnix(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = "Z:\\bin\\" + program;
  for (const std::string& argument : arguments) {
    if (argument.empty()) return false;
    command += " \"" + argument + "\"";
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  if (process.hThread) ::CloseHandle(process.hThread);
  if (process.hProcess) ::CloseHandle(process.hProcess);
  return true;
}

// Under Wine: a Unix symbolic link made by the system's own ln, which Wine shows as a reparse
// point in folder listings when it leads to a folder. False elsewhere.
inline bool MakeUnixLink(const std::string& link, const std::string& target) {
  return RunUnix("ln", {"-s", UnixPath(target), UnixPath(link)}) && AwaitPath(link, true);
}

}  // namespace brevan::testing
