#include "detection/drive_claim.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/main_loop.h"

namespace brevan::detection {
namespace {

// How often a waiting identification looks again; a pause keeps the waiting thread's events
// (the desktop's windows) going in between, as the sequence's own pauses do.
constexpr std::uint32_t kRetryMilliseconds = 50;

struct Holder {
  std::thread::id thread;
  int depth = 0;  // claims of this thread on the drive, nested
};

std::mutex claimsMutex;
std::map<std::string, Holder>& Claims() {
  static std::map<std::string, Holder> claims;
  return claims;
}

// A thread that already holds the drive (an identification started from an event handled in
// the pause of another, on the same thread) holds it once more rather than waiting for itself.
bool TryClaim(const std::string& drive) {
  std::lock_guard lock(claimsMutex);
  Holder& holder = Claims()[drive];
  if (holder.depth > 0 && holder.thread != std::this_thread::get_id()) return false;
  holder.thread = std::this_thread::get_id();
  ++holder.depth;
  return true;
}

}  // namespace

DriveClaim::DriveClaim(std::string drive) : drive_(std::move(drive)) {
  while (!TryClaim(drive_)) platform::PauseWithEvents(kRetryMilliseconds);
}

DriveClaim::~DriveClaim() {
  std::lock_guard lock(claimsMutex);
  auto it = Claims().find(drive_);
  if (it != Claims().end() && --it->second.depth <= 0) Claims().erase(it);
}

bool DriveClaim::Held(const std::string& drive) {
  std::lock_guard lock(claimsMutex);
  auto it = Claims().find(drive);
  return it != Claims().end() && it->second.depth > 0;
}

}  // namespace brevan::detection
