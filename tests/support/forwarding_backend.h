// A backend that passes every call on to another one. Test backends derive from it and override
// only the calls they change; each says itself whether it becomes the current backend.
#pragma once

#include <string>
#include <vector>

#include "platform/backend.h"

namespace brevan::testing {

class ForwardingBackend : public platform::Backend {
 public:
  explicit ForwardingBackend(platform::Backend& inner) : inner_(inner) {}
  ForwardingBackend(const ForwardingBackend&) = delete;
  ForwardingBackend& operator=(const ForwardingBackend&) = delete;

  std::string Name() const override { return inner_.Name(); }
  std::vector<std::string> ListRemovableDrives() override { return inner_.ListRemovableDrives(); }
  bool HasDrive(const std::string& name) const override { return inner_.HasDrive(name); }
  std::string DrivePath(const std::string& name) const override { return inner_.DrivePath(name); }
  std::string PhysicalDrivePath(unsigned n) const override { return inner_.PhysicalDrivePath(n); }
  platform::DriveHandle Open(const std::string& path) override { return inner_.Open(path); }
  bool Close(platform::DriveHandle handle) override { return inner_.Close(handle); }
  void Dismount(platform::DriveHandle handle) override { inner_.Dismount(handle); }
  platform::ScsiOutcome Execute(const platform::ScsiRequest& request) override {
    return inner_.Execute(request);
  }
  bool DataWriteAllowed(platform::DriveHandle handle, std::string* why) override {
    return inner_.DataWriteAllowed(handle, why);
  }
  void EndDataWrite(platform::DriveHandle handle) override { inner_.EndDataWrite(handle); }
  platform::SystemError LastError() const override { return inner_.LastError(); }

 protected:
  platform::Backend& inner_;
};

}  // namespace brevan::testing
