// `detect --all` and `watch --all`: every removable drive at once, each on a thread of its own.
#pragma once

#include "cli/cli_context.h"

namespace brevan::cli {

// One line or object per drive as its verdict arrives, then a summary. Exit status 0 when every
// card got a verdict, 7 when a card (or a drive) could not be read, 4 when there was no card.
void RunDetectAll(CliContext& ctx);

// A line or object per change of any drive's state, drive name first, until a signal or the end
// of `forSeconds` (when above 0).
void RunWatchAll(CliContext& ctx, double forSeconds);

}  // namespace brevan::cli
