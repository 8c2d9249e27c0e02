// Every removable drive identified at once: one thread per drive, each with its own fields and
// device objects (their reply buffers are never shared), so the pauses of one card's sequence
// overlap with the others' and a drive that hangs or vanishes holds up no other.
#pragma once

#include <functional>
#include <string>

#include "detection/headless_host.h"
#include "detection/inside_detection.h"
#include "detection/result_state.h"
#include "platform/main_loop.h"

namespace brevan::detection {

// What the identification of one drive came to.
struct DriveVerdict {
  std::string drive;
  DetectionReport report;
  ResultState state = kResultHidden;  // the result window's state after the identification
  std::string capacityText;           // `EdAutoCap` after it
};

// Identifies the drive on the host's fields (a scan may have filled them just before) and puts
// what it came to as a verdict: the one place a verdict is built. Its pauses are whatever this
// thread's are.
DriveVerdict IdentifyDrive(HeadlessHost& host, const std::string& drive);

// The same with fields and device objects of its own, as each thread of IdentifyAllDrives does.
DriveVerdict IdentifyDrive(const std::string& drive);

// Lists the removable drives and identifies each on a thread of its own. `onVerdict` is called
// once per drive as its verdict arrives, on that drive's thread, never two at a time. The pauses
// of the sequence are `pause` on each thread (without one, a plain sleep); the main loop's
// events are never processed from these threads. Returns when every drive is done, with the
// number of drives listed.
int IdentifyAllDrives(const std::function<void(const DriveVerdict& verdict)>& onVerdict,
                      const platform::ThreadPause::Pause& pause = {});

}  // namespace brevan::detection
