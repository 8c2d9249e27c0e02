// A backend that hands everything to another one, except that it refuses vendor command blocks
// the way Linux does for a process without CAP_SYS_RAWIO (or with whatever error a test sets).
#pragma once

#include <cerrno>

#include "platform/backend.h"
#include "platform/scsi_opcodes.h"

namespace brevan::testing {

class VendorRefusingBackend : public platform::Backend {
 public:
  // Becomes the current backend; gives the place back to `inner` when it goes.
  explicit VendorRefusingBackend(platform::Backend& inner) : inner_(inner) {
    platform::SetCurrentBackend(this);
  }
  ~VendorRefusingBackend() override { platform::SetCurrentBackend(&inner_); }
  VendorRefusingBackend(const VendorRefusingBackend&) = delete;
  VendorRefusingBackend& operator=(const VendorRefusingBackend&) = delete;

  platform::SystemError refusal{EPERM,
                                "Operation not permitted: this command block needs CAP_SYS_RAWIO",
                                platform::ErrorKind::kNoPermission};
  int refused = 0;

  std::string Name() const override { return inner_.Name(); }
  std::vector<std::string> ListRemovableDrives() override { return inner_.ListRemovableDrives(); }
  bool HasDrive(const std::string& name) const override { return inner_.HasDrive(name); }
  std::string DrivePath(const std::string& name) const override { return inner_.DrivePath(name); }
  std::string PhysicalDrivePath(unsigned n) const override { return inner_.PhysicalDrivePath(n); }
  platform::DriveHandle Open(const std::string& path) override { return inner_.Open(path); }
  bool Close(platform::DriveHandle handle) override { return inner_.Close(handle); }
  void Dismount(platform::DriveHandle handle) override { inner_.Dismount(handle); }
  bool DataWriteAllowed(platform::DriveHandle handle, std::string* why) override {
    return inner_.DataWriteAllowed(handle, why);
  }
  platform::SystemError LastError() const override { return inner_.LastError(); }
  platform::ScsiOutcome Execute(const platform::ScsiRequest& request) override {
    if (request.cdb[0] != platform::kOpVendorQuery) return inner_.Execute(request);
    ++refused;
    platform::ScsiOutcome out;
    out.error = refusal;
    return out;
  }

 private:
  platform::Backend& inner_;
};

}  // namespace brevan::testing
