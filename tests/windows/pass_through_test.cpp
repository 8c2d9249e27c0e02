// The bytes a storage driver receives for each pass-through style, and what becomes of the
// driver's answers. Offsets are the Windows x64 ABI's, written out as numbers so that a change
// of the records shows up here.
#include "platform/windows/pass_through.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/windows/fake_driver.h"

namespace brevan::platform::windows_os {
namespace {

using testing::FakeDriver;
using testing::FieldAt;

// IOCTL_SCSI_PASS_THROUGH_DIRECT and IOCTL_SCSI_PASS_THROUGH, the system's values.
constexpr std::uint32_t kDirectCode = 0x4D014;
constexpr std::uint32_t kBufferedCode = 0x4D004;
// Offsets into the request block: the sense area starts at 60, and the buffered data area at 92,
// which is 60 plus the 32 sense bytes every request here asks for.
constexpr std::size_t kHeaderSize = 56;
constexpr std::size_t kSenseOffset = 60;
constexpr std::size_t kDataOffset = 92;

// Builds one request with each header field set to a distinct value, so ExpectHeader can tell the
// fields apart in the bytes; only style, direction, buffer and length vary between tests.
ScsiRequest Request(PassThroughStyle style, DataDirection direction, std::uint8_t* buffer,
                    std::uint32_t length) {
  ScsiRequest r;
  r.handle = 0x1234;
  r.style = style;
  // Sixteen bytes, so CdbLength must come out as 16; the nonzero last byte makes a copy cut short
  // visible.
  r.cdb = {0x28, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x5A};
  r.direction = direction;
  r.buffer = buffer;
  r.length = length;
  r.timeoutSeconds = 7;
  r.senseWanted = 32;
  return r;
}

// Checks the fields both styles share; the direction byte is the enum's value written unchanged,
// so DataDirection's numbers are what the driver sees.
void ExpectHeader(const std::vector<std::uint8_t>& bytes, const ScsiRequest& r) {
  EXPECT_EQ(FieldAt<std::uint16_t>(bytes, 0), kHeaderSize);        // Length
  EXPECT_EQ(bytes[2], 0);                                          // ScsiStatus
  EXPECT_EQ(bytes[5], 0);                                          // Lun
  EXPECT_EQ(bytes[6], 16);                                         // CdbLength
  EXPECT_EQ(bytes[7], 32);                                         // SenseInfoLength
  EXPECT_EQ(bytes[8], static_cast<std::uint8_t>(r.direction));     // DataIn
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 12), r.length);          // DataTransferLength
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 16), 7u);                // TimeOutValue
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 32), kSenseOffset);      // SenseInfoOffset
  EXPECT_EQ(0, std::memcmp(bytes.data() + 36, r.cdb.data(), 16));  // Cdb
}

TEST(PassThrough, DirectStyleHandsTheCallersBufferToTheDriver) {
  FakeDriver driver;
  std::array<std::uint8_t, 512> buffer{};
  const ScsiRequest r = Request(PassThroughStyle::kDirect, DataDirection::kIn, buffer.data(), 512);
  SendPassThrough(driver, reinterpret_cast<void*>(0x1234), r);
  ASSERT_EQ(driver.calls.size(), 1u);
  const auto& call = driver.calls[0];
  EXPECT_EQ(call.code, kDirectCode);
  EXPECT_EQ(call.device, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(call.bytes.size(), 96u);  // header, filler and sense area
  ExpectHeader(call.bytes, r);
  // In the direct style, offset 24 holds the caller's own buffer address, 8 bytes wide on x64, so
  // the driver moves data straight into it.
  EXPECT_EQ(FieldAt<std::uint64_t>(call.bytes, 24),
            reinterpret_cast<std::uintptr_t>(buffer.data()));
}

TEST(PassThrough, BufferedStyleCarriesTheDataInTheRequest) {
  FakeDriver driver;
  std::array<std::uint8_t, 8> out{1, 2, 3, 4, 5, 6, 7, 8};
  const ScsiRequest write =
      Request(PassThroughStyle::kBuffered, DataDirection::kOut, out.data(), 8);
  SendPassThrough(driver, nullptr, write);
  ASSERT_EQ(driver.calls.size(), 1u);
  const auto& call = driver.calls[0];
  EXPECT_EQ(call.code, kBufferedCode);
  // The block grows by the transfer length: 92 + 8 = 100 bytes.
  ASSERT_EQ(call.bytes.size(), kDataOffset + 8);
  ExpectHeader(call.bytes, write);
  EXPECT_EQ(FieldAt<std::uint64_t>(call.bytes, 24), kDataOffset);  // DataBufferOffset
  EXPECT_EQ(0, std::memcmp(call.bytes.data() + kDataOffset, out.data(), 8));

  // A read: the driver fills part of the data area and says how much.
  driver.answer = [](std::uint32_t, std::uint8_t* block) {
    std::memset(block + kDataOffset, 0xAB, 5);
    const std::uint32_t moved = 5;
    // Offset 12 is DataTransferLength: the driver overwrites it with the 5 bytes it actually
    // moved, and that count, not the requested 8, becomes bytesTransferred.
    std::memcpy(block + 12, &moved, sizeof moved);
    return 0u;
  };
  std::array<std::uint8_t, 8> in{};
  const ScsiOutcome got = SendPassThrough(
      driver, nullptr, Request(PassThroughStyle::kBuffered, DataDirection::kIn, in.data(), 8));
  EXPECT_TRUE(got.sent);
  EXPECT_EQ(got.bytesTransferred, 5u);
  // The data area's contents reach the caller's buffer once the call returns.
  EXPECT_EQ(in, (std::array<std::uint8_t, 8>{0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0}));
}

TEST(PassThrough, MoreThanTheDataAreaIsNeverSentBuffered) {
  FakeDriver driver;
  // 512 bytes over the limit: the request is rejected before the driver is called.
  std::vector<std::uint8_t> big(kMaxTransferBytes + 512);
  const ScsiOutcome got = SendPassThrough(
      driver, nullptr,
      Request(PassThroughStyle::kBuffered, DataDirection::kIn, big.data(), big.size()));
  EXPECT_FALSE(got.sent);
  // The refusal comes back as system error code 87, with sent false.
  EXPECT_EQ(got.error.code, 87);
  EXPECT_TRUE(driver.calls.empty());
  // Exactly the data area is fine.
  SendPassThrough(
      driver, nullptr,
      Request(PassThroughStyle::kBuffered, DataDirection::kIn, big.data(), kMaxTransferBytes));
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].bytes.size(), kDataOffset + kMaxTransferBytes);
}

TEST(PassThrough, AStatusAndItsSenseComeBackFromTheSenseArea) {
  // Both styles put the status and sense at the same offsets, so one answer serves both.
  for (const PassThroughStyle style : {PassThroughStyle::kDirect, PassThroughStyle::kBuffered}) {
    FakeDriver driver;
    driver.answer = [](std::uint32_t, std::uint8_t* block) {
      block[2] = 0x02;  // CHECK CONDITION
      block[7] = 18;    // sense bytes returned
      // All 32 sense bytes are filled, but only 18 are reported, to show the outcome copies no
      // more than the returned sense length.
      for (int i = 0; i < 32; ++i) block[kSenseOffset + i] = static_cast<std::uint8_t>(0x70 + i);
      return 0u;
    };
    std::array<std::uint8_t, 512> buffer{};
    const ScsiOutcome got =
        SendPassThrough(driver, nullptr, Request(style, DataDirection::kIn, buffer.data(), 512));
    EXPECT_TRUE(got.sent);
    EXPECT_EQ(got.scsiStatus, 0x02);
    EXPECT_EQ(got.senseLength, 18);
    EXPECT_EQ(got.sense[0], 0x70);
    EXPECT_EQ(got.sense[17], 0x70 + 17);
    EXPECT_EQ(got.sense[18], 0);  // only what was returned
    // A CHECK CONDITION status is an answer, not a failed call: sent stays true, the error stays
    // clear, and the status comes back in scsiStatus.
    EXPECT_FALSE(got.error.failed());
  }
}

TEST(PassThrough, DriverFailuresBecomeSystemErrorsOfTheirKind) {
  struct Case {
    std::uint32_t code;
    ErrorKind kind;
  } cases[] = {
      {121, ErrorKind::kTimeout},        // ERROR_SEM_TIMEOUT
      {1167, ErrorKind::kNotConnected},  // ERROR_DEVICE_NOT_CONNECTED
      {5, ErrorKind::kNoPermission},     // ERROR_ACCESS_DENIED
      {31, ErrorKind::kOther},           // ERROR_GEN_FAILURE
  };
  // Each driver failure keeps its code and is sorted into an ErrorKind; code 31 shows a code
  // without a kind of its own landing in kOther.
  for (const Case& c : cases) {
    FakeDriver driver;
    driver.answer = [&c](std::uint32_t, std::uint8_t*) { return c.code; };
    const ScsiOutcome got = SendPassThrough(
        driver, nullptr, Request(PassThroughStyle::kDirect, DataDirection::kNone, nullptr, 0));
    EXPECT_FALSE(got.sent) << c.code;
    EXPECT_EQ(got.error.code, static_cast<int>(c.code));
    EXPECT_EQ(got.error.kind, c.kind) << c.code;
    // The system's own words, as one line.
    EXPECT_FALSE(got.error.text.empty()) << c.code;
    // Neither a carriage return nor a line feed may remain anywhere in the text, so it prints as
    // one line.
    EXPECT_EQ(got.error.text.find_first_of("\r\n"), std::string::npos) << got.error.text;
  }
}

}  // namespace
}  // namespace brevan::platform::windows_os
