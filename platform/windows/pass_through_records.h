// The SCSI pass-through records as the Windows ABI lays them out, for 64-bit and 32-bit programs
// alike, with the sense area and (buffered style) the data area that follow the header in the
// request. The build's own layout is checked against the system's headers where it is used; the
// other one is checked here, so that a change breaks the build rather than a driver call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/scsi_request.h"

namespace brevan::platform::windows_os {

// SCSI_PASS_THROUGH_DIRECT and SCSI_PASS_THROUGH share one shape: `Pointer` is the pointer-sized
// field (the data buffer's address, or the data area's offset in the buffered request), 64 or 32
// bits wide.
template <typename Pointer>
struct PassThroughHeader {
  std::uint16_t length;
  std::uint8_t scsiStatus;
  std::uint8_t pathId;
  std::uint8_t targetId;
  std::uint8_t lun;
  std::uint8_t cdbLength;
  std::uint8_t senseInfoLength;
  std::uint8_t dataIn;
  std::uint32_t dataTransferLength;
  std::uint32_t timeOutValue;
  Pointer dataBuffer;
  std::uint32_t senseInfoOffset;
  std::uint8_t cdb[16];
};

// The direct request: header, a 4-byte filler and the sense area; the data stays in the caller's
// buffer. This block is what the I/O control call sends and receives.
template <typename Pointer>
struct DirectBlock {
  PassThroughHeader<Pointer> header;
  std::uint32_t filler;
  std::uint8_t sense[kSenseAreaSize];
};

// The buffered request: the same, then the 64 KiB data area the data travels in.
template <typename Pointer>
struct BufferedBlock {
  PassThroughHeader<Pointer> header;
  std::uint32_t filler;
  std::uint8_t sense[kSenseAreaSize];
  std::uint8_t data[kMaxTransferBytes];
};

// 32-bit programs: the pointer is 4 bytes and 4-byte aligned.
using Header32 = PassThroughHeader<std::uint32_t>;
static_assert(sizeof(Header32) == 44);
static_assert(offsetof(Header32, dataTransferLength) == 12);
static_assert(offsetof(Header32, timeOutValue) == 16);
static_assert(offsetof(Header32, dataBuffer) == 20);
static_assert(offsetof(Header32, senseInfoOffset) == 24);
static_assert(offsetof(Header32, cdb) == 28);
static_assert(offsetof(DirectBlock<std::uint32_t>, sense) == 48);
static_assert(sizeof(DirectBlock<std::uint32_t>) == 80);
static_assert(offsetof(BufferedBlock<std::uint32_t>, data) == 80);
static_assert(sizeof(BufferedBlock<std::uint32_t>) == 65616);

// 64-bit programs: the pointer is 8 bytes and 8-byte aligned, which opens a gap before it and
// pads the header's end. The alignment is stated, since a 32-bit compiler aligns a plain 64-bit
// integer inside a record to 4 only.
struct alignas(8) Pointer64 {
  std::uint64_t value;
};
using Header64 = PassThroughHeader<Pointer64>;
static_assert(sizeof(Header64) == 56);
static_assert(offsetof(Header64, dataTransferLength) == 12);
static_assert(offsetof(Header64, timeOutValue) == 16);
static_assert(offsetof(Header64, dataBuffer) == 24);
static_assert(offsetof(Header64, senseInfoOffset) == 32);
static_assert(offsetof(Header64, cdb) == 36);
static_assert(offsetof(DirectBlock<Pointer64>, sense) == 60);
static_assert(sizeof(DirectBlock<Pointer64>) == 96);
static_assert(offsetof(BufferedBlock<Pointer64>, data) == 92);
static_assert(sizeof(BufferedBlock<Pointer64>) == 65632);

// The layout of the program being built.
#if UINTPTR_MAX == 0xFFFFFFFFu
using NativePointer = std::uint32_t;
#else
using NativePointer = Pointer64;
#endif
using NativeHeader = PassThroughHeader<NativePointer>;
using NativeDirectBlock = DirectBlock<NativePointer>;
using NativeBufferedBlock = BufferedBlock<NativePointer>;

}  // namespace brevan::platform::windows_os
