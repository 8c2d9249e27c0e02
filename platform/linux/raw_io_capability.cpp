#include "platform/linux/raw_io_capability.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brevan::platform::linux_os {
namespace {

// The raw system calls: the C library has no wrapper, and libcap would be a dependency for
// three calls.
struct Sets {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
};

bool Get(Sets& sets) {
  return ::syscall(SYS_capget, &sets.header, sets.data) == 0;
}

bool Put(Sets& sets) {
  return ::syscall(SYS_capset, &sets.header, sets.data) == 0;
}

constexpr std::uint32_t kRawIoBit = 1u << CAP_SYS_RAWIO;  // in the first word
static_assert(CAP_SYS_RAWIO < 32);

bool SetRawIoEffective(bool on) {
  Sets sets;
  if (!Get(sets)) return false;
  if (on && !(sets.data[0].permitted & kRawIoBit)) return false;
  sets.data[0].effective = on ? kRawIoBit : 0;
  sets.data[1].effective = 0;
  return Put(sets);
}

}  // namespace

bool KeepOnlyRawIoPermitted(std::string& why) {
  Sets sets;
  if (!Get(sets)) {
    why = std::string("cannot read the capabilities: ") + std::strerror(errno);
    return false;
  }
  const std::uint32_t keep = sets.data[0].permitted & kRawIoBit;
  for (auto& word : sets.data) word = {};
  sets.data[0].permitted = keep;
  // Emptying the inheritable set empties the ambient set with it.
  if (!Put(sets)) {
    why = std::string("cannot drop capabilities: ") + std::strerror(errno);
    return false;
  }
  // An exec would not give root its capabilities back, nor a file its own.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    why = std::string("cannot forbid new privileges: ") + std::strerror(errno);
    return false;
  }
  return true;
}

CapabilitySets CurrentCapabilities() {
  Sets sets;
  CapabilitySets out;
  if (!Get(sets)) return out;
  const auto join = [](std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint64_t>(high) << 32 | low;
  };
  out.permitted = join(sets.data[0].permitted, sets.data[1].permitted);
  out.effective = join(sets.data[0].effective, sets.data[1].effective);
  out.inheritable = join(sets.data[0].inheritable, sets.data[1].inheritable);
  return out;
}

RawIoRaised::RawIoRaised() : raised_(SetRawIoEffective(true)) {}

RawIoRaised::~RawIoRaised() {
  if (raised_) SetRawIoEffective(false);
}

}  // namespace brevan::platform::linux_os
