// The inside-tag sequence: knock reads that make a card's firmware present its identification
// sector at the tag address.
#include <algorithm>
#include <mutex>

#include "device/mp_process_ctrl_sys.h"
#include "device/tag_dump.h"
#include "platform/scsi_opcodes.h"

namespace brevan::device {

using platform::kOpRead10;

namespace {

constexpr std::uint64_t kKnockAddresses[] = {0x10000, 0x60000, 0x80000};
constexpr std::uint64_t kTagAddress = 0x7800;
constexpr std::uint32_t kReadLength = 4096;
constexpr std::uint32_t kProbeTimeout = 48;
constexpr std::uint32_t kTagTimeout = 30;
constexpr int kAttempts = 3;

std::mutex dumpPathMutex;
std::string dumpPath;
// Drives identified side by side share the one dump file: each write is whole, never two at
// once, so the file always holds one complete sector (the last one written by any drive).
std::mutex dumpWriteMutex;

}  // namespace

void SetTagDumpPath(std::string path) {
  std::lock_guard lock(dumpPathMutex);
  dumpPath = std::move(path);
}

std::string TagDumpPath() {
  std::lock_guard lock(dumpPathMutex);
  return dumpPath;
}

bool MpProcessCtrlSys::ReadWithRetry(DriveHandle handle, std::uint64_t cardAddress,
                                     std::uint8_t* buffer) {
  return ReadWriteSectors(handle, kOpRead10, cardAddress, buffer, kReadLength, kProbeTimeout) ||
         ReadWriteSectors(handle, kOpRead10, cardAddress, buffer, kReadLength, kProbeTimeout);
}

int MpProcessCtrlSys::ReadInsideTag(DriveHandle handle, std::uint32_t capacity,
                                    std::uint8_t& index) {
  tag_.Clear();
  std::vector<std::uint8_t> work(kReadLength, 0);
  SetAddressingUnit(capacity);
  index = 0;
  if (handle == platform::kEmptyHandle) return kTagNoHandle;

  if (!ReadWithRetry(handle, 0, work.data())) return kTagReadFailed;

  const std::string path = TagDumpPath();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    for (std::uint64_t address : kKnockAddresses) {
      WaitTicks(1);
      if (!ReadWithRetry(handle, address, tag_.Data())) return kTagReadFailed;
    }
    WaitTicks(2);
    if (ReadWriteSectors(handle, kOpRead10, 0, work.data(), kReadLength, kProbeTimeout)) {
      WaitTicks(2);
      if (work[0] != 0x55 && work[1] != 0xAA && work[2] != 0x55 && work[3] != 0xAA) WaitTicks(2);
    }
    for (int tagTry = 0; tagTry < 3; ++tagTry) {
      ReadWriteSectors(handle, kOpRead10, 0, tag_.Data(), kReadLength, kTagTimeout);
      ReadWriteSectors(handle, kOpRead10, kTagAddress, tag_.Data(), kReadLength, kTagTimeout);
      WaitTicks(1);
      ReadWriteSectors(handle, kOpRead10, kTagAddress, tag_.Data(), kReadLength, kTagTimeout);
      {
        std::lock_guard lock(dumpWriteMutex);
        WriteBinFile(tag_.Data(), 512, path.empty() ? "123.bin" : path, path.empty());
      }
      index = LookupControllerId(tag_.Data());
      if (index != 0) return kTagIdentified;
    }
  }
  return kTagNotIdentified;
}

}  // namespace brevan::device
