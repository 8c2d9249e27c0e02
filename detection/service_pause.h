// The control service thread's one-second pause, which a terminate request cuts short: the
// pause every polling worker has (see platform::PollingThread), under the names the detection
// tests and benchmarks know it by.
#pragma once

#include "platform/interruptible_pause.h"

namespace brevan::detection {

using ServicePause = platform::InterruptiblePause;
// Waits on the steady clock.
using RealServicePause = platform::SteadyPause;

}  // namespace brevan::detection
