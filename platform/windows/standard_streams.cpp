#include "platform/standard_streams.h"

namespace brevan::platform {

// A drive is opened as a handle, never as one of the C runtime's stream numbers, so a closed
// stream can only lose what is printed to it.
bool OpenClosedStandardStreams() {
  return true;
}

}  // namespace brevan::platform
