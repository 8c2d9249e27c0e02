// The simulator behind a gate: one drive's n-th command waits until the test opens the gate, as
// a reader does that hangs until the transport gives up. Everything else goes straight through.
// Installs itself as the current backend for its lifetime.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "platform/sim/sim_backend.h"
#include "tests/support/forwarding_backend.h"

namespace brevan::testing {

class GatedBackend : public ForwardingBackend {
 public:
  explicit GatedBackend(platform::sim::SimBackend& sim) : ForwardingBackend(sim) {
    platform::SetCurrentBackend(this);
  }
  ~GatedBackend() override {
    Release();
    platform::SetCurrentBackend(nullptr);
  }

  // The drive's `n`-th command (counting from 1 from now) waits at the gate.
  void HoldAt(const std::string& drive, int n) {
    std::lock_guard lock(mutex_);
    drive_ = drive;
    holdAt_ = n;
    seen_ = 0;
  }
  // Lets the held command (and every later one) through.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Waits until a command is held at the gate; false after a minute without one.
  bool WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return holding_; });
  }
  bool Holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
  }

  platform::DriveHandle Open(const std::string& path) override {
    const platform::DriveHandle handle = inner_.Open(path);
    std::lock_guard lock(mutex_);
    paths_[handle] = path;
    return handle;
  }
  platform::ScsiOutcome Execute(const platform::ScsiRequest& request) override {
    {
      std::unique_lock lock(mutex_);
      if (!open_ && paths_[request.handle] == inner_.DrivePath(drive_) && ++seen_ == holdAt_) {
        holding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        holding_ = false;
      }
    }
    return inner_.Execute(request);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<platform::DriveHandle, std::string> paths_;
  std::string drive_;
  int holdAt_ = 0;
  int seen_ = 0;
  bool holding_ = false;
  bool open_ = false;
};

}  // namespace brevan::testing
