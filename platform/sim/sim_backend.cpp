/*
 * Simulated backend: each slot owns a SimReader and is found by name under the backend mutex, and
 * each open handle maps to a slot name and the slot's plug count when opened. Execute records the
 * command in a bounded deque under that mutex, then releases it and lets the reader answer under
 * the slot's own mutex. Unplug and Plug toggle a slot and count re-plugs, which makes handles from
 * before a re-plug fail. Open and Close failures are kept per thread for LastError.
 */
#include "platform/sim/sim_backend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/sim/sim_drive_name.h"
#include "platform/trace.h"

namespace brevan::platform::sim {
namespace {

// Open accepts only this prefix followed by a slot name, which is how DrivePath and
// PhysicalDrivePath build paths.
constexpr char kPathPrefix[] = "sim:";

// Per thread, so LastError reports the calling thread's own last Open or Close failure even while
// other threads use the backend.
thread_local SystemError lastError;

}  // namespace

SimBackend::SimBackend(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    // The default clock captures construction time, so recorded times start near zero.
    const auto start = std::chrono::steady_clock::now();
    clock_ = [start] {
      return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
    };
  }
}

std::string SimBackend::AddReader(const SimProfile& profile) {
  std::lock_guard lock(mutex_);
  auto slot = std::make_unique<Slot>();
  // The name follows the slot's index, matching PhysicalDrivePath, which maps drive number n to
  // index n-1.
  slot->name = SimDriveName(slots_.size());
  slot->reader = std::make_unique<SimReader>(profile);
  slot->mounted = profile.mountedFileSystem;
  slot->removable = !profile.fixedDisk;
  slots_.push_back(std::move(slot));
  return slots_.back()->name;
}

SimBackend::Slot* SimBackend::FindSlot(const std::string& name) {
  for (const auto& s : slots_) {
    if (s->name == name) return s.get();
  }
  return nullptr;
}

const SimBackend::Slot* SimBackend::FindSlot(const std::string& name) const {
  for (const auto& s : slots_) {
    if (s->name == name) return s.get();
  }
  return nullptr;
}

bool SimBackend::Unplug(const std::string& drive) {
  std::lock_guard lock(mutex_);
  Slot* slot = FindSlot(drive);
  // A second Unplug of the same drive returns false and changes nothing.
  if (!slot || slot->unplugged) return false;
  slot->unplugged = true;
  slot->reader->Vanish();
  return true;
}

bool SimBackend::Plug(const std::string& drive) {
  std::lock_guard lock(mutex_);
  Slot* slot = FindSlot(drive);
  // Accepts a slot unplugged here or one whose reader vanished by itself; a reader still present
  // is refused.
  if (!slot || (!slot->unplugged && !slot->reader->Vanished())) return false;
  slot->unplugged = false;
  // Raising the count makes Execute refuse every handle opened earlier, whose stored plug no
  // longer matches.
  ++slot->plugs;
  slot->reader->Reattach();
  return true;
}

bool SimBackend::InsertCard(const std::string& drive, const SimProfile& cardProfile) {
  return WithReader(drive, [&](SimReader& r) { r.InsertCard(cardProfile); });
}

bool SimBackend::RemoveCard(const std::string& drive) {
  return WithReader(drive, [](SimReader& r) { r.RemoveCard(); });
}

bool SimBackend::SetFault(const std::string& drive, SimFault fault) {
  return WithReader(drive, [&](SimReader& r) { r.SetFault(fault); });
}

// fn runs while the backend mutex is held, so it must not call a member that locks it again.
bool SimBackend::WithSlot(const std::string& drive, const std::function<void(Slot&)>& fn) {
  std::lock_guard lock(mutex_);
  Slot* slot = FindSlot(drive);
  if (!slot) return false;
  fn(*slot);
  return true;
}

bool SimBackend::FailOpens(const std::string& drive, int first, int count) {
  return WithSlot(drive, [&](Slot& slot) {
    // With the defaults 0 and 0 nothing fails; first 2 and count 3 make opens 2, 3 and 4 fail.
    slot.failOpensFrom = first;
    slot.failOpensCount = count;
  });
}

bool SimBackend::SetMounted(const std::string& drive, bool mounted) {
  return WithSlot(drive, [&](Slot& slot) { slot.mounted = mounted; });
}

bool SimBackend::SetRemovable(const std::string& drive, bool removable) {
  return WithSlot(drive, [&](Slot& slot) { slot.removable = removable; });
}

bool SimBackend::WithReader(const std::string& drive, const std::function<void(SimReader&)>& fn) {
  // Looked up under the backend lock but used after it is released; this works because slots are
  // never removed, so the pointer stays valid.
  Slot* slot = nullptr;
  {
    std::lock_guard lock(mutex_);
    slot = FindSlot(drive);
  }
  if (!slot) return false;
  std::lock_guard readerLock(slot->readerMutex);
  fn(*slot->reader);
  return true;
}

std::vector<SimCommand> SimBackend::Commands() const {
  std::lock_guard lock(mutex_);
  return {commands_.begin(), commands_.end()};
}

void SimBackend::ClearCommands() {
  std::lock_guard lock(mutex_);
  commands_.clear();
}

void SimBackend::SetCommandRecordLimit(std::size_t limit) {
  std::lock_guard lock(mutex_);
  // A limit of 0 becomes 1, and shrinking drops the oldest records at once.
  commandLimit_ = std::max<std::size_t>(limit, 1);
  while (commands_.size() > commandLimit_) commands_.pop_front();
}

std::vector<std::string> SimBackend::ListRemovableDrives() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& s : slots_) {
    // Listed only when present, not vanished and removable; a mounted drive is still listed.
    if (!s->unplugged && !s->reader->Vanished() && s->removable) names.push_back(s->name);
  }
  return names;
}

bool SimBackend::HasDrive(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const Slot* slot = FindSlot(name);
  // Only an explicit Unplug counts here; a reader that vanished by itself still reports as
  // present.
  return slot && !slot->unplugged;
}

std::string SimBackend::DrivePath(const std::string& name) const {
  return kPathPrefix + name;
}

std::string SimBackend::PhysicalDrivePath(unsigned number) const {
  // Drive 0 gets a name of its own; any other number n names the slot at index n-1.
  if (number == 0) return kPathPrefix + std::string("system-disk");
  return kPathPrefix + SimDriveName(number - 1);
}

void SimBackend::SetError(int code, ErrorKind kind) {
  lastError = SystemError{code, std::strerror(code), kind};
}

DriveHandle SimBackend::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  const std::string prefix = kPathPrefix;
  // rfind at position 0 tests that the path starts with the prefix; any other path fails with
  // ENOENT.
  Slot* slot = path.rfind(prefix, 0) == 0 ? FindSlot(path.substr(prefix.size())) : nullptr;
  if (!slot) {
    SetError(ENOENT, ErrorKind::kOther);
    return kInvalidHandle;
  }
  if (slot->unplugged || slot->reader->Vanished()) {
    SetError(ENXIO, ErrorKind::kNotConnected);
    return kInvalidHandle;
  }
  // Counted before the check, so failed opens count too and the first open is number 1.
  ++slot->opens;
  if (slot->opens >= slot->failOpensFrom &&
      slot->opens < slot->failOpensFrom + slot->failOpensCount) {
    SetError(EBUSY, ErrorKind::kOther);
    return kInvalidHandle;
  }
  // Handles start at 0x100 and step by 4, so a closed handle's value is never handed out again.
  const DriveHandle handle = nextHandle_;
  nextHandle_ += 4;
  handles_[handle] = OpenHandle{slot->name, slot->plugs};
  return handle;
}

bool SimBackend::Close(DriveHandle handle) {
  std::lock_guard lock(mutex_);
  if (handles_.erase(handle) == 0) {
    SetError(EBADF, ErrorKind::kOther);
    return false;
  }
  return true;
}

void SimBackend::Dismount(DriveHandle handle) {
  {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(handle);
    // Every open asks, once a second while a card is watched: say it once per drive.
    if (it == handles_.end() || !dismountTraced_.insert(it->second.drive).second) return;
  }
  // Traced after the mutex is released.
  SendTrace("Dismount skipped: the simulated card has no file system to take off");
}

ScsiOutcome SimBackend::Execute(const ScsiRequest& request) {
  Slot* slot = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(request.handle);
    if (it == handles_.end()) {
      ScsiOutcome out;
      out.error = SystemError{EBADF, std::strerror(EBADF), ErrorKind::kOther};
      return out;
    }
    // Recorded before the plug check, so a command on a stale handle appears in Commands even
    // though it fails with ENODEV.
    SimCommand record;
    record.drive = it->second.drive;
    record.cdb = request.cdb;
    record.cdbLength = request.cdbLength;
    record.direction = request.direction;
    record.length = request.length;
    record.timeoutSeconds = request.timeoutSeconds;
    record.style = request.style;
    // Stamped on the backend clock when received, before the reader answers.
    record.timeMs = clock_();
    record.held = it->second.held;
    // At the limit the oldest record goes first, so the deque never exceeds commandLimit_.
    if (commands_.size() >= commandLimit_) commands_.pop_front();
    commands_.push_back(record);
    slot = FindSlot(it->second.drive);
    if (it->second.plug != slot->plugs) {
      // Opened before the reader went away and came back: that device is gone.
      ScsiOutcome out;
      out.error = SystemError{ENODEV, std::strerror(ENODEV), ErrorKind::kNotConnected};
      return out;
    }
  }
  // The backend mutex is no longer held, so other drives' commands and table changes proceed while
  // this reader answers.
  std::lock_guard readerLock(slot->readerMutex);
  return slot->reader->Execute(request);
}

bool SimBackend::DataWriteAllowed(DriveHandle handle, std::string* why) {
  std::lock_guard lock(mutex_);
  std::string refusal;
  auto it = handles_.find(handle);
  const Slot* slot = it == handles_.end() ? nullptr : FindSlot(it->second.drive);
  if (!slot) {
    refusal = "the drive is not open";
  } else if (!slot->removable) {
    refusal = slot->name + " is not a removable disk";
  } else if (slot->mounted) {
    refusal = slot->name + " holds a mounted file system";
  }
  // An empty refusal implies a slot was found, so the iterator is valid; the handle stays held
  // until EndDataWrite or Close erases it.
  if (refusal.empty()) it->second.held = true;
  if (why) *why = refusal;
  return refusal.empty();
}

void SimBackend::EndDataWrite(DriveHandle handle) {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(handle);
  // An unknown handle is ignored.
  if (it != handles_.end()) it->second.held = false;
}

SystemError SimBackend::LastError() const {
  // The calling thread's own copy, set by its last failing Open or Close.
  return lastError;
}

}  // namespace brevan::platform::sim
