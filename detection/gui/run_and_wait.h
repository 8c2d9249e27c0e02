// Starts a helper program without a window and waits a bounded time for it to end.
#pragma once

#include <optional>
#include <string>

namespace brevan::forms {

// Starts `program` with no arguments, its standard streams on /dev/null, and waits up to
// `waitMs` for it. Returns its exit status when it ended in time; nothing when it could not be
// started or is still running (it is then left to run on).
std::optional<int> RunHiddenAndWait(const std::string& program, int waitMs);

}  // namespace brevan::forms
