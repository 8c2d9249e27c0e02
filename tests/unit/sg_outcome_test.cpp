/*
 * Checks how TranslateSgResult turns an SgResult into a ScsiOutcome. In the brace lists, the
 * SgResult fields run in this order: ioctl return value, errno, SCSI status, host status, driver
 * status and sense length, with requested and residual set by name. A failed ioctl or a transport
 * status gives an outcome that was not sent and carries an errno code and an ErrorKind. A good or
 * CHECK CONDITION status passes through as sent. ErrnoError builds the error for a plain errno
 * value.
 */
#include "platform/linux/sg_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace brevan::platform::linux_os {
namespace {

// A named host status maps to the errno it stands for, and any other nonzero host or driver status
// becomes EIO with kOther. A zero transport status counts as sent even with SCSI status 2 and the
// driver-sense flag.
TEST(TranslateSgResult, TransportOutcomesBecomeSystemErrorsOfTheRightKind) {
  struct Case {
    const char* what;
    SgResult in;
    bool sent;
    int code;
    ErrorKind kind;
  } cases[] = {
      {"ioctl ETIMEDOUT", {-1, ETIMEDOUT}, false, ETIMEDOUT, ErrorKind::kTimeout},
      {"ioctl ENODEV", {-1, ENODEV}, false, ENODEV, ErrorKind::kNotConnected},
      {"ioctl ENXIO", {-1, ENXIO}, false, ENXIO, ErrorKind::kNotConnected},
      {"ioctl EIO", {-1, EIO}, false, EIO, ErrorKind::kOther},
      {"ioctl EPERM", {-1, EPERM}, false, EPERM, ErrorKind::kNoPermission},
      {"ioctl EACCES", {-1, EACCES}, false, EACCES, ErrorKind::kNoPermission},
      {"host timed out", {0, 0, 0, kDidTimeOut}, false, ETIMEDOUT, ErrorKind::kTimeout},
      {"driver timeout", {0, 0, 0, 0, kDriverTimeout}, false, ETIMEDOUT, ErrorKind::kTimeout},
      {"host no connect", {0, 0, 0, kDidNoConnect}, false, ENODEV, ErrorKind::kNotConnected},
      {"host bad target", {0, 0, 0, kDidBadTarget}, false, ENODEV, ErrorKind::kNotConnected},
      {"host error", {0, 0, 0, 0x07}, false, EIO, ErrorKind::kOther},
      {"driver error", {0, 0, 0, 0, 0x01}, false, EIO, ErrorKind::kOther},
      {"good", {0, 0, 0}, true, 0, ErrorKind::kNone},
      {"check condition with sense", {0, 0, 2, 0, kDriverSense, 18}, true, 0, ErrorKind::kNone},
  };
  for (const auto& c : cases) {
    const ScsiOutcome out = TranslateSgResult(c.in);
    EXPECT_EQ(out.sent, c.sent) << c.what;
    EXPECT_EQ(out.error.code, c.code) << c.what;
    EXPECT_EQ(out.error.kind, c.kind) << c.what;
    // Only outcomes that never reached the device must explain themselves; sent ones may leave the
    // text empty.
    if (!c.sent) {
      EXPECT_FALSE(out.error.text.empty()) << c.what;
    }
  }
}

TEST(TranslateSgResult, StatusSenseAndTransferredBytesPassThrough) {
  SgResult r{0, 0, 2, 0, kDriverSense, 18};
  // The residual equals the request here, so 4096 - 4096 = 0 bytes moved even though 18 sense
  // bytes came back.
  r.requested = 4096;
  r.residual = 4096;
  ScsiOutcome out = TranslateSgResult(r);
  EXPECT_EQ(out.scsiStatus, 2);
  EXPECT_EQ(out.senseLength, 18);
  EXPECT_EQ(out.bytesTransferred, 0u);

  r = SgResult{0, 0, 0, 0, 0, 200};  // more sense than the area holds is capped
  r.requested = 4096;
  // 4096 requested less 96 residual gives the 4000 bytes expected below.
  r.residual = 96;
  out = TranslateSgResult(r);
  EXPECT_EQ(out.senseLength, kSenseAreaSize);
  EXPECT_EQ(out.bytesTransferred, 4000u);
}

// Worked rows: a negative residual is treated as zero, a residual above the request gives 0, and
// 0xFFFFFFFF - 0x7FFFFFFF = 0x80000000 stays unsigned throughout.
TEST(TranslateSgResult, TransferredBytesAreTheLengthLessTheResidualForAnyLength) {
  struct Case {
    std::uint32_t requested;
    int residual;
    std::uint32_t moved;
  } cases[] = {
      {4096, 0, 4096},
      {4096, -8, 4096},  // an overrun moves no more than was asked for
      {4096, 5000, 0},
      {0x9C000000, 0, 0x9C000000},  // above INT_MAX: still a length, not a negative number
      {0x80000000, 1, 0x7FFFFFFF},
      {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000},
  };
  for (const auto& c : cases) {
    SgResult r;
    r.requested = c.requested;
    r.residual = c.residual;
    EXPECT_EQ(TranslateSgResult(r).bytesTransferred, c.moved) << c.requested << " " << c.residual;
  }
}

// The second argument chooses the advice: true names the disk group and false the CAP_SYS_RAWIO
// capability. The kind is only checked for the true form.
TEST(ErrnoError, PermissionFailuresSayWhatIsMissing) {
  for (int err : {EACCES, EPERM}) {
    EXPECT_NE(ErrnoError(err, true).text.find("group disk"), std::string::npos);
    EXPECT_NE(ErrnoError(err, false).text.find("CAP_SYS_RAWIO"), std::string::npos);
    EXPECT_EQ(ErrnoError(err, true).kind, ErrorKind::kNoPermission);
  }
}

}  // namespace
}  // namespace brevan::platform::linux_os
