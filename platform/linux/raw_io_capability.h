// The one privilege the vendor query helper keeps: CAP_SYS_RAWIO, which the kernel asks of
// anyone who sends a vendor command block through SG_IO. It stays permitted and is effective
// only while a RawIoRaised object lives.
#pragma once

#include <cstdint>
#include <string>

namespace brevan::platform::linux_os {

// Leaves CAP_SYS_RAWIO in the permitted set when it is there and nothing else: every other
// capability goes (file access then follows the plain file permissions, for root as well), the
// effective, inheritable and ambient sets are emptied, and no later exec may gain any. True when
// done; `why` says what the system refused otherwise.
bool KeepOnlyRawIoPermitted(std::string& why);

// The calling thread's capability sets, one bit per capability number.
struct CapabilitySets {
  std::uint64_t permitted = 0;
  std::uint64_t effective = 0;
  std::uint64_t inheritable = 0;
};
CapabilitySets CurrentCapabilities();

// CAP_SYS_RAWIO effective for the object's lifetime, when it is permitted.
class RawIoRaised {
 public:
  RawIoRaised();
  ~RawIoRaised();
  RawIoRaised(const RawIoRaised&) = delete;
  RawIoRaised& operator=(const RawIoRaised&) = delete;

  // False when the capability is not permitted: the command goes out without it and the kernel
  // says whether that is enough.
  bool Raised() const { return raised_; }

 private:
  bool raised_ = false;
};

}  // namespace brevan::platform::linux_os
