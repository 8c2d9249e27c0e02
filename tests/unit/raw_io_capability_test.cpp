// The vendor query helper keeps CAP_SYS_RAWIO alone, effective only while it is raised. Run in
// a child process: dropping capabilities cannot be undone.
#include "platform/linux/raw_io_capability.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>

namespace brevan::platform::linux_os {
namespace {

constexpr std::uint64_t kRawIo = std::uint64_t{1} << CAP_SYS_RAWIO;

// Exits with 0 when `ok`, else says what was wrong and exits with 1.
void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "wrong: %s\n", what);
  std::exit(1);
}

TEST(RawIoCapability, OnlyRawIoStaysPermittedAndIsEffectiveOnlyWhileRaised) {
  const CapabilitySets before = CurrentCapabilities();
  if (!(before.permitted & kRawIo)) GTEST_SKIP() << "CAP_SYS_RAWIO is not permitted to this test";
  EXPECT_EXIT(
      {
        std::string why;
        Expect(KeepOnlyRawIoPermitted(why), why.c_str());
        CapabilitySets now = CurrentCapabilities();
        Expect(now.permitted == kRawIo, "permitted is not CAP_SYS_RAWIO alone");
        Expect(now.effective == 0, "something is effective before raising");
        Expect(now.inheritable == 0, "something is inheritable");
        Expect(::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1, "an exec could gain privileges");
        {
          const RawIoRaised raised;
          Expect(raised.Raised(), "not raised");
          Expect(CurrentCapabilities().effective == kRawIo, "not effective while raised");
        }
        now = CurrentCapabilities();
        Expect(now.effective == 0, "still effective after the raise ended");
        Expect(now.permitted == kRawIo, "the raise lost the permitted capability");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brevan::platform::linux_os
