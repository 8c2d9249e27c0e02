// What one SG_IO call reported, every field taken from the input in the order of SgResult
// (numbers big-endian), turned into the outcome the device layer judges.
#include <cstdint>

#include "platform/linux/sg_outcome.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"

using namespace brevan::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brevan::fuzz::FuzzInput input(data, size);
  linux_os::SgResult r;
  r.ioctlResult = static_cast<int>(input.Be32());
  r.err = static_cast<int>(input.Be32());
  r.status = input.Byte();
  r.hostStatus = input.Be16();
  r.driverStatus = input.Be16();
  r.senseWritten = input.Byte();
  r.residual = static_cast<int>(input.Be32());
  r.requested = input.Be32();

  const ScsiOutcome out = linux_os::TranslateSgResult(r);
  // Either the command came back from the device, or there is a system error that says why.
  FUZZ_CHECK(out.sent == !out.error.failed());
  if (!out.sent) {
    FUZZ_CHECK(!out.error.text.empty());
    FUZZ_CHECK(out.senseLength == 0 && out.bytesTransferred == 0);
    return 0;
  }
  FUZZ_CHECK(out.scsiStatus == r.status);
  FUZZ_CHECK(out.senseLength <= kSenseAreaSize && out.senseLength <= r.senseWritten);
  // What was asked for, less what the driver left over (nothing when it left more than that).
  const std::uint64_t left = r.residual > 0 ? static_cast<std::uint64_t>(r.residual) : 0;
  FUZZ_CHECK(out.bytesTransferred == (left >= r.requested ? 0 : r.requested - left));
  return 0;
}
