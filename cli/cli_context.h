// What every command of the headless front end shares: the chosen backend and the output mode.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/backend.h"
#include "shell/device_setup.h"

namespace brevan::cli {

// Exit statuses shared by all commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDeviceFailed = 1;
inline constexpr int kExitUsage = 2;
// A command that would send data to a disk holding a mounted file system, or to a fixed disk.
inline constexpr int kExitRefused = 6;
// The probe found a card that does not keep the size it announces.
inline constexpr int kExitCounterfeit = 8;

struct CliContext {
  bool json = false;
  bool trace = false;
  shell::DeviceOptions deviceOptions;  // --sim, --sim-script and --sim-fault
  std::unique_ptr<shell::DeviceSetup> devices;
  platform::Backend& Backend() { return devices->Backend(); }
  std::string drive;  // the command's DRIVE argument
  int exitCode = kExitOk;

  // Prints the object as one line of JSON, or its text form, on standard output.
  void Emit(const nlohmann::json& object, const std::string& text) const;
  // One-line message on standard error; sets the exit status.
  void Fail(int code, const std::string& message);
};

}  // namespace brevan::cli
