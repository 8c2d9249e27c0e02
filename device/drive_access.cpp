// Listing, opening and closing drives, and the raw command path.
#include <algorithm>

#include "device/mp_process_ctrl_sys.h"
#include "platform/backend.h"
#include "platform/trace.h"

namespace brevan::device {

MpProcessCtrlSys::MpProcessCtrlSys() = default;

// The sender gets the same memo so its messages land beside this object's; the verbose flag only
// governs LogOwn.
void MpProcessCtrlSys::SetMemoAndFlags(platform::Memo* memo, std::uint8_t verbose) {
  SetMemo(memo);
  verbose_ = verbose;
  sender_.SetMemo(memo);
}

int MpProcessCtrlSys::ListRemovableDrives(std::vector<std::string>& drives, std::size_t limit) {
  drives.clear();
  for (std::string name : platform::CurrentBackend().ListRemovableDrives()) {
    // The limit is checked before a name is handled, so a limit of 0 leaves the list empty, and
    // skipped blank names never count toward it.
    if (drives.size() == limit) break;
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    if (first == std::string::npos) continue;
    // Trims blanks and tabs at both ends, e.g. " E: " gives first 1, last 2 and so "E:".
    name = name.substr(first, last - first + 1);
    LogOwn(name);
    drives.push_back(std::move(name));
  }
  return static_cast<int>(drives.size());
}

bool MpProcessCtrlSys::OpenDrive(int kind, unsigned driveNumber, const std::string& name,
                                 DriveHandle& slot) {
  platform::Backend& backend = platform::CurrentBackend();
  std::string path;
  if (kind == kOpenByName) {
    path = backend.DrivePath(name);
  } else {
    if (driveNumber == 0) {
      LogOwn("Input drive description error.");
      return false;
    }
    path = backend.PhysicalDrivePath(driveNumber);
  }
  if (slot != platform::kEmptyHandle) {
    // A handle still in the slot is closed first; if that close fails, the slot keeps it and
    // nothing new is opened.
    if (!backend.Close(slot)) return false;
    slot = platform::kEmptyHandle;
  }
  slot = backend.Open(path);
  if (slot == platform::kInvalidHandle) {
    // The slot now holds the invalid value, which the caller still has to close.
    LogOwn(path + " :: Open Drive fail.");
    platform::SendTrace("First open error");
    return false;
  }
  LogOwn(path + " :: Open Drive success.");
  // The result of Dismount is not checked; the open counts as a success either way.
  backend.Dismount(slot);
  return true;
}

bool MpProcessCtrlSys::CloseDrive(DriveHandle& slot) {
  // An empty slot counts as closed, so closing twice succeeds.
  if (slot == platform::kEmptyHandle) {
    LogOwn("The Handle is NULL.");
    return true;
  }
  if (!platform::CurrentBackend().Close(slot)) {
    LogOwn("Close Drive fail.");
    // The slot keeps its handle after a failed close.
    return false;
  }
  slot = platform::kEmptyHandle;
  LogOwn("Close Drive success.");
  return true;
}

bool MpProcessCtrlSys::AccessByCdb(DriveHandle handle, const std::uint8_t cdb[16],
                                   std::uint8_t* buffer, std::uint32_t length,
                                   std::uint8_t direction, std::uint32_t timeout,
                                   std::uint8_t senseWanted) {
  // Zero-initialised, so fields not set below stay 0; exactly 16 bytes of `cdb` are copied.
  ScsiCommand command{};
  command.handle = handle;
  command.timeout = timeout;
  std::copy(cdb, cdb + 16, command.cdb.begin());
  command.direction = direction;
  command.buffer = buffer;
  command.transferLength = length;
  command.senseWanted = senseWanted;
  const bool ok = sender_.SendCdb(command);
  LogOwn(ok ? "Access Pass" : "Access Fail");
  return ok;
}

}  // namespace brevan::device
