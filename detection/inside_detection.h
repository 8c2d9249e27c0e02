// The verdict: rule out an empty reader, ask the reader's own controller, then the card's.
#pragma once

#include <cstdint>
#include <string>

#include "detection/detection_host.h"

namespace brevan::detection {

// Which way one identification went, first matching row wins.
enum class DetectionOutcome {
  kOpenFailed,       // drive cannot be opened; window unchanged
  kNoCapacity,       // capacity cannot be read; window hidden
  kEmptyReader,      // the "121 MB" of a reader without a card; window unchanged
  kReaderIsMakers,   // the reader answered the identity query; Brevan
  kReopenFailed,     // both re-opens failed; window unchanged
  kTagFailed,        // the inside-tag sequence gave a failure code; not Brevan
  kSecondBrand,      // controller index 18, 19 or 20; QJ
  kBrevanController  // any other controller index; Brevan
};

struct DetectionReport {
  DetectionOutcome outcome = DetectionOutcome::kOpenFailed;
  int tagResult = -1;      // ReadInsideTag's code when it ran
  std::uint8_t index = 0;  // controller index when identified
};

// Identifies the drive's controller and shows the verdict. True when Brevan or QJ was shown.
bool GetBrevanInsideTag(DetectionHost& host, const std::string& drive,
                        DetectionReport* report = nullptr);

// True when the reader's controller answers the identity query as the maker's. The query goes
// out on `handle`; when the system refuses it for lack of a privilege, the host's query helper
// sends it to `drive` instead and its reply is judged the same way.
bool DetectUsb(DetectionHost& host, platform::DriveHandle handle, const std::string& drive);

}  // namespace brevan::detection
