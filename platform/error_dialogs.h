// Failures the system could show in a message box of its own (a drive without a medium) are
// returned to the program instead.
#pragma once

namespace brevan::platform {

// Called once at start-up, before any drive is touched.
void ReturnCriticalErrorsToTheProgram();

}  // namespace brevan::platform
