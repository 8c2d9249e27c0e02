// A backend whose answers a test sets: for outcomes no real device gives on demand (an error
// without system text, a close that fails).
#pragma once

#include <vector>

#include "platform/backend.h"

namespace brevan::testing {

class ScriptedBackend : public platform::Backend {
 public:
  ScriptedBackend() { platform::SetCurrentBackend(this); }
  ~ScriptedBackend() override { platform::SetCurrentBackend(nullptr); }

  platform::ScsiOutcome next;  // what Execute answers
  bool closeSucceeds = true;
  std::string writeRefusal;  // empty: data may be sent
  platform::DriveHandle openResult = 0x40;
  std::vector<std::string> opened;
  std::vector<platform::DriveHandle> closed;
  std::vector<platform::ScsiRequest> executed;

  std::string Name() const override { return "scripted"; }
  std::vector<std::string> ListRemovableDrives() override { return {" e ", "f", "   "}; }
  bool HasDrive(const std::string&) const override { return true; }
  std::string DrivePath(const std::string& name) const override { return "/dev/" + name; }
  std::string PhysicalDrivePath(unsigned n) const override {
    return "/dev/physical" + std::to_string(n);
  }
  platform::DriveHandle Open(const std::string& path) override {
    opened.push_back(path);
    return openResult;
  }
  bool Close(platform::DriveHandle h) override {
    closed.push_back(h);
    return closeSucceeds && h != platform::kInvalidHandle;
  }
  void Dismount(platform::DriveHandle) override {}
  platform::ScsiOutcome Execute(const platform::ScsiRequest& r) override {
    executed.push_back(r);
    return next;
  }
  bool DataWriteAllowed(platform::DriveHandle, std::string* why) override {
    if (why) *why = writeRefusal;
    return writeRefusal.empty();
  }
  platform::SystemError LastError() const override { return {}; }
};

}  // namespace brevan::testing
