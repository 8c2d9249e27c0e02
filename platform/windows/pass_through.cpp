/*
 * Sends one SCSI command through the pass-through I/O controls: SendPassThrough checks the buffer,
 * then the direct or buffered path lays out a native block, fills the header from the request,
 * makes one DeviceControl call with the block as input and output, and reads the status, sense
 * bytes and transfer count back out of that same block.
 */
#include "platform/windows/pass_through.h"

// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/windows/pass_through_records.h"
#include "platform/windows/windows_error.h"

namespace brevan::platform::windows_os {

// Our records are the system's, byte for byte.
static_assert(sizeof(NativeHeader) == sizeof(SCSI_PASS_THROUGH_DIRECT));
static_assert(sizeof(NativeHeader) == sizeof(SCSI_PASS_THROUGH));
static_assert(offsetof(NativeHeader, dataBuffer) == offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer));
// The buffered header's data offset sits where the direct header's buffer address does, so one
// header type serves both controls.
static_assert(offsetof(NativeHeader, dataBuffer) == offsetof(SCSI_PASS_THROUGH, DataBufferOffset));
static_assert(offsetof(NativeHeader, senseInfoOffset) ==
              offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset));
static_assert(offsetof(NativeHeader, cdb) == offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb));
// The direction is written straight into dataIn, so these values must be the system's.
static_assert(static_cast<int>(DataDirection::kOut) == SCSI_IOCTL_DATA_OUT);
static_assert(static_cast<int>(DataDirection::kIn) == SCSI_IOCTL_DATA_IN);
static_assert(static_cast<int>(DataDirection::kNone) == SCSI_IOCTL_DATA_UNSPECIFIED);

namespace {

// The sense length the driver may fill, capped at the sense area that follows the header.
std::uint8_t SenseAsked(const ScsiRequest& request) {
  return static_cast<std::uint8_t>(std::min<std::size_t>(request.senseWanted, kSenseAreaSize));
}

void FillHeader(NativeHeader& header, const ScsiRequest& request, std::uint32_t senseOffset) {
  header.length = sizeof(NativeHeader);
  // A command block longer than the 16-byte field is cut to 16.
  header.cdbLength = std::min<std::uint8_t>(request.cdbLength, 16);
  header.senseInfoLength = SenseAsked(request);
  header.dataIn = static_cast<std::uint8_t>(request.direction);
  header.dataTransferLength = request.length;
  header.timeOutValue = request.timeoutSeconds;
  header.senseInfoOffset = senseOffset;
  // All 16 bytes are copied whatever cdbLength says; the length tells the driver how many count.
  std::memcpy(header.cdb, request.cdb.data(), sizeof header.cdb);
}

ScsiOutcome Failed(std::uint32_t code) {
  ScsiOutcome out;
  // Only the system's error code is recorded; nothing the driver returned is read.
  out.error = WindowsError(code);
  return out;
}

// What the driver wrote back into the header and the sense area.
ScsiOutcome Answered(const NativeHeader& header, const std::uint8_t* sense,
                     const ScsiRequest& request) {
  ScsiOutcome out;
  out.sent = true;
  out.scsiStatus = header.scsiStatus;
  // The driver's reported lengths are clamped to what was asked, so the copy stays inside the
  // sense area and the count never exceeds the caller's request.
  out.senseLength = std::min(header.senseInfoLength, SenseAsked(request));
  std::memcpy(out.sense.data(), sense, out.senseLength);
  out.bytesTransferred = std::min(header.dataTransferLength, request.length);
  return out;
}

NativePointer PointerField(std::uintptr_t value) {
  NativePointer field{};
  // On a 64-bit build all 8 bytes fill the field; on a 32-bit build the 4 bytes fill the uint32_t.
  std::memcpy(&field, &value, sizeof value);
  return field;
}

ScsiOutcome SendDirect(DeviceControl& control, void* device, const ScsiRequest& request) {
  NativeDirectBlock block{};
  // The sense area's offset within the block: 60 on a 64-bit build, 48 on a 32-bit one.
  FillHeader(block.header, request, offsetof(NativeDirectBlock, sense));
  // The driver gets the caller's buffer address; only the 96- or 80-byte block is passed as the
  // I/O buffer.
  block.header.dataBuffer = PointerField(reinterpret_cast<std::uintptr_t>(request.buffer));
  std::uint32_t returned = 0;
  std::uint32_t error = 0;
  if (!control.Call(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, sizeof block, returned,
                    error)) {
    return Failed(error);
  }
  return Answered(block.header, block.sense, request);
}

ScsiOutcome SendBuffered(DeviceControl& control, void* device, const ScsiRequest& request) {
  // The data area holds only kMaxTransferBytes, so a longer transfer is refused before anything is
  // sent.
  if (request.length > kMaxTransferBytes) return Failed(kErrorInvalidParameter);
  // 64 KiB is too much for a worker thread's stack to carry for every command.
  auto block = std::make_unique<NativeBufferedBlock>();
  FillHeader(block->header, request, offsetof(NativeBufferedBlock, sense));
  // Here the pointer field carries the data area's offset in the block, 92 on a 64-bit build.
  block->header.dataBuffer = PointerField(offsetof(NativeBufferedBlock, data));
  const bool hasData = request.buffer != nullptr && request.length > 0;
  // Outgoing data is copied into the block before the call; incoming data is copied out after it.
  if (hasData && request.direction == DataDirection::kOut) {
    std::memcpy(block->data, request.buffer, request.length);
  }
  // Only the used part of the data area is passed: a 512-byte read on a 64-bit build sends 92 +
  // 512 = 604 bytes, and no data sends just the 92-byte prefix.
  const auto size = static_cast<std::uint32_t>(offsetof(NativeBufferedBlock, data) +
                                               (hasData ? request.length : 0));
  std::uint32_t returned = 0;
  std::uint32_t error = 0;
  if (!control.Call(device, IOCTL_SCSI_PASS_THROUGH, block.get(), size, returned, error)) {
    return Failed(error);
  }
  ScsiOutcome out = Answered(block->header, block->sense, request);
  if (hasData && request.direction == DataDirection::kIn) {
    // bytesTransferred is already capped at request.length, so the copy stays inside the caller's
    // buffer.
    std::memcpy(request.buffer, block->data, out.bytesTransferred);
  }
  return out;
}

}  // namespace

ScsiOutcome SendPassThrough(DeviceControl& control, void* device, const ScsiRequest& request) {
  // A transfer with a length and a direction but no buffer is refused before any call.
  if (request.length > 0 && request.buffer == nullptr &&
      request.direction != DataDirection::kNone) {
    return Failed(kErrorInvalidParameter);
  }
  // The request's style alone picks the control.
  return request.style == PassThroughStyle::kDirect ? SendDirect(control, device, request)
                                                    : SendBuffered(control, device, request);
}

}  // namespace brevan::platform::windows_os
