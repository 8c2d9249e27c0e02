// One identification of a drive at a time in the whole process. The inside-tag sequence counts
// on its knock reads arriving in order; two sequences on one card at once (the desktop's own
// cycle and the engineering view's table of readers) would spoil both. A second identification
// of the same drive waits for the first, pausing as the sequence does meanwhile. The claims are
// kept process-wide on purpose: the cycles that may meet on one card know nothing of each other.
#pragma once

#include <string>

namespace brevan::detection {

class DriveClaim {
 public:
  // Waits until no other identification holds the drive, then holds it.
  explicit DriveClaim(std::string drive);
  ~DriveClaim();
  DriveClaim(const DriveClaim&) = delete;
  DriveClaim& operator=(const DriveClaim&) = delete;

  // Whether some identification holds the drive now.
  static bool Held(const std::string& drive);

 private:
  std::string drive_;
};

}  // namespace brevan::detection
