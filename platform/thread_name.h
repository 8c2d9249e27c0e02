// The name debuggers and the system's process listing show for a thread.
#pragma once

namespace brevan::platform {

// Names the calling thread; the system may keep only its first 15 characters.
void NameCurrentThread(const char* name);

}  // namespace brevan::platform
