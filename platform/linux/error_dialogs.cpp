// Linux shows no dialogs of its own: a reader without a card is an error return already.
#include "platform/error_dialogs.h"

namespace brevan::platform {

void ReturnCriticalErrorsToTheProgram() {}

}  // namespace brevan::platform
