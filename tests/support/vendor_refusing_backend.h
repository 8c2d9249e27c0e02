// A backend that hands everything to another one, except that it refuses vendor command blocks
// the way Linux does for a process without CAP_SYS_RAWIO (or with whatever error a test sets).
#pragma once

#include <cerrno>

#include "platform/backend.h"
#include "platform/scsi_opcodes.h"
#include "tests/support/forwarding_backend.h"

namespace brevan::testing {

class VendorRefusingBackend : public ForwardingBackend {
 public:
  // Becomes the current backend; gives the place back to `inner` when it goes.
  explicit VendorRefusingBackend(platform::Backend& inner) : ForwardingBackend(inner) {
    platform::SetCurrentBackend(this);
  }
  ~VendorRefusingBackend() override { platform::SetCurrentBackend(&inner_); }

  platform::SystemError refusal{EPERM,
                                "Operation not permitted: this command block needs CAP_SYS_RAWIO",
                                platform::ErrorKind::kNoPermission};
  int refused = 0;

  platform::ScsiOutcome Execute(const platform::ScsiRequest& request) override {
    if (request.cdb[0] != platform::kOpVendorQuery) return inner_.Execute(request);
    ++refused;
    platform::ScsiOutcome out;
    out.error = refusal;
    return out;
  }
};

}  // namespace brevan::testing
