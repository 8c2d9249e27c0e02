/*
 * Has the system fail critical errors back to the program instead of showing a dialog.
 */
#include "platform/error_dialogs.h"

#include <windows.h>

namespace brevan::platform {

void ReturnCriticalErrorsToTheProgram() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS);
}

}  // namespace brevan::platform
