// The simulated backend: card reader slots named sim0, sim1, ... that answer like real ones,
// with every command recorded for tests to assert on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sim/sim_profile.h"
#include "platform/sim/sim_reader.h"

namespace brevan::platform::sim {

struct SimCommand {
  std::string drive;
  std::array<std::uint8_t, 16> cdb{};
  std::uint8_t cdbLength = 0;
  DataDirection direction = DataDirection::kNone;
  std::uint32_t length = 0;
  std::uint32_t timeoutSeconds = 0;
  PassThroughStyle style = PassThroughStyle::kDirect;
  std::uint64_t timeMs = 0;  // on the backend's clock
  bool held = false;         // sent while the data guard held the disk for writing
};

class SimBackend : public Backend {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds
  // Without a clock, milliseconds since construction on the steady clock.
  explicit SimBackend(Clock clock = {});

  // Plugs in a reader set up by the profile; returns its drive name.
  std::string AddReader(const SimProfile& profile);
  // Takes a reader away, as if unplugged: open handles fail as not connected.
  bool Unplug(const std::string& drive);
  // Plugs a reader that was unplugged or vanished back in, with the card it held. Handles opened
  // before stay dead, as a re-enumerated device gets a new node. False when it is not gone.
  bool Plug(const std::string& drive);
  bool InsertCard(const std::string& drive, const SimProfile& cardProfile);
  bool RemoveCard(const std::string& drive);
  bool SetFault(const std::string& drive, SimFault fault);
  // Opens number first .. first+count-1 of the drive (counting from 1) fail.
  bool FailOpens(const std::string& drive, int first, int count);
  // How the system sees the disk (from the profile at first): a mounted file system on it, or
  // a fixed disk, which is not listed as removable. Either refuses data.
  bool SetMounted(const std::string& drive, bool mounted);
  bool SetRemovable(const std::string& drive, bool removable);

  // The record of commands received, oldest first. It keeps the most recent ones only, so a
  // simulator that runs for hours (watch --all on many readers) stays the size it started.
  static constexpr std::size_t kDefaultCommandRecordLimit = 16384;
  std::vector<SimCommand> Commands() const;
  void ClearCommands();
  // How many commands the record keeps (at least one); the oldest beyond that are dropped.
  void SetCommandRecordLimit(std::size_t limit);
  // Runs fn with the reader under its own lock; false for an unknown drive.
  bool WithReader(const std::string& drive, const std::function<void(SimReader&)>& fn);

  // Backend
  std::string Name() const override { return "sim"; }
  std::vector<std::string> ListRemovableDrives() override;
  bool HasDrive(const std::string& name) const override;
  std::string DrivePath(const std::string& name) const override;
  // Like a real machine the simulated one has its system disk first: physical drive 0 is that disk
  // (which never opens, and which no scan tries), and the readers follow, sim0 being drive 1.
  std::string PhysicalDrivePath(unsigned number) const override;
  DriveHandle Open(const std::string& path) override;
  bool Close(DriveHandle handle) override;
  void Dismount(DriveHandle handle) override;
  ScsiOutcome Execute(const ScsiRequest& request) override;
  // A yes holds the disk for the handle (commands then record it) until EndDataWrite or Close.
  bool DataWriteAllowed(DriveHandle handle, std::string* why) override;
  void EndDataWrite(DriveHandle handle) override;
  SystemError LastError() const override;

 private:
  // Each reader answers under a lock of its own, so readers work side by side as real ones on
  // separate ports do, and a slow command in one never holds up another. The backend's lock
  // guards the slots' table, the handles and the record; it is never held while a reader answers.
  struct Slot {
    std::string name;
    std::mutex readerMutex;
    std::unique_ptr<SimReader> reader;
    bool unplugged = false;
    int plugs = 0;  // times plugged back in; a handle belongs to one of them
    int opens = 0;
    int failOpensFrom = 0;
    int failOpensCount = 0;
    bool mounted = false;
    bool removable = true;
  };
  Slot* FindSlot(const std::string& name);
  // Runs fn with the slot under the backend's lock; false for an unknown drive.
  bool WithSlot(const std::string& drive, const std::function<void(Slot&)>& fn);
  const Slot* FindSlot(const std::string& name) const;
  void SetError(int code, ErrorKind kind);

  Clock clock_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Slot>> slots_;  // never removed: a slot's address stays
  struct OpenHandle {
    std::string drive;
    int plug = 0;       // the slot's plugs when opened
    bool held = false;  // the data guard said yes and the hold has not ended
  };
  std::map<DriveHandle, OpenHandle> handles_;
  std::set<std::string> dismountTraced_;  // drives whose skipped dismount was traced
  DriveHandle nextHandle_ = 0x100;
  std::deque<SimCommand> commands_;
  std::size_t commandLimit_ = kDefaultCommandRecordLimit;
};

}  // namespace brevan::platform::sim
