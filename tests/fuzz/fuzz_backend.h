// A backend whose device answers every command with whatever the fuzz input says, as a broken
// or hostile reader could: sent or not, any SCSI status, any sense length, data of any size and
// a transferred-byte count that may claim more than the buffer holds. It checks every request
// the device code builds and keeps track of open handles, so a leaked one is noticed.
//
// Input consumed per open: one byte, bit 0 set refuses the open.
// Input consumed per command:
//   1 byte   bit 0 sent; bits 1-2 the error kind when not sent; bit 3 an error without text
//   1 byte   SCSI status
//   1 byte   sense length as reported (any value), then that many sense bytes (at most 32)
//   2 bytes  data length, then that many data bytes for a data-in command
//   4 bytes  bytes transferred as reported
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/backend.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"

namespace brevan::fuzz {

class FuzzBackend : public platform::Backend {
 public:
  explicit FuzzBackend(FuzzInput& input) : input_(input) { platform::SetCurrentBackend(this); }
  ~FuzzBackend() override { platform::SetCurrentBackend(nullptr); }
  FuzzBackend(const FuzzBackend&) = delete;
  FuzzBackend& operator=(const FuzzBackend&) = delete;

  std::size_t OpenHandles() const { return open_.size(); }

  std::string Name() const override { return "fuzz"; }
  std::vector<std::string> ListRemovableDrives() override { return {"fz0"}; }
  bool HasDrive(const std::string& name) const override { return name == "fz0"; }
  std::string DrivePath(const std::string& name) const override { return "fuzz:" + name; }
  std::string PhysicalDrivePath(unsigned number) const override {
    return "fuzz:physical" + std::to_string(number);
  }

  platform::DriveHandle Open(const std::string&) override {
    if (input_.Byte() & 1) {
      lastError_ = {EBUSY, std::strerror(EBUSY), platform::ErrorKind::kOther};
      return platform::kInvalidHandle;
    }
    const platform::DriveHandle handle = next_;
    next_ += 4;
    open_.insert(handle);
    return handle;
  }
  bool Close(platform::DriveHandle handle) override { return open_.erase(handle) == 1; }
  void Dismount(platform::DriveHandle) override {}
  // The sequences fuzzed here only read; a data-out job would be refused.
  bool DataWriteAllowed(platform::DriveHandle, std::string* why) override {
    if (why) *why = "fz0 takes no data";
    return false;
  }
  platform::SystemError LastError() const override { return lastError_; }

  platform::ScsiOutcome Execute(const platform::ScsiRequest& request) override {
    // Only open handles are used, and every request describes a buffer that really is there.
    FUZZ_CHECK(open_.count(request.handle) == 1);
    FUZZ_CHECK(request.cdbLength <= request.cdb.size());
    FUZZ_CHECK(request.senseWanted <= platform::kSenseAreaSize);
    FUZZ_CHECK(request.length <= platform::kMaxTransferBytes);
    const bool moves = request.direction != platform::DataDirection::kNone && request.length > 0;
    FUZZ_CHECK(!moves || request.buffer != nullptr);
    // The system reads or writes all of the buffer the request names: the sanitizer sees to it
    // that all of it belongs to the caller.
    if (moves) {
      volatile std::uint8_t edge = request.buffer[0];
      edge = request.buffer[request.length - 1];
      (void)edge;
    }

    platform::ScsiOutcome out;
    const std::uint8_t flags = input_.Byte();
    out.sent = (flags & 1) != 0;
    if (!out.sent) {
      static constexpr platform::ErrorKind kKinds[] = {
          platform::ErrorKind::kOther, platform::ErrorKind::kTimeout,
          platform::ErrorKind::kNotConnected, platform::ErrorKind::kNone};
      const int code = (flags & 8) ? 0 : EIO;
      out.error = {code, code ? std::strerror(code) : "", kKinds[(flags >> 1) & 3]};
    }
    out.scsiStatus = input_.Byte();
    out.senseLength = input_.Byte();
    const auto sense = input_.Bytes(std::min<std::size_t>(out.senseLength, out.sense.size()));
    std::copy(sense.begin(), sense.end(), out.sense.begin());
    const auto data = input_.Bytes(input_.Be16());
    if (request.direction == platform::DataDirection::kIn && request.buffer) {
      std::copy_n(data.begin(), std::min<std::size_t>(data.size(), request.length), request.buffer);
    }
    out.bytesTransferred = input_.Be32();
    return out;
  }

 private:
  FuzzInput& input_;
  std::set<platform::DriveHandle> open_;
  platform::DriveHandle next_ = 0x40;
  platform::SystemError lastError_;
};

}  // namespace brevan::fuzz
