// Standard input, output and error that are always open.
#pragma once

namespace brevan::platform {

// Puts the null device on each of descriptors 0, 1 and 2 that is closed. A program started with
// one of them closed would otherwise get that number for the next file it opens (a disk, say),
// and every line printed to that stream would be written into the file. Every program calls this
// first, before it opens anything. False when one is still closed (the null device could not be
// opened): the program must then end without opening anything. Always true on Windows, where a
// drive is a handle and never takes a stream's number.
bool OpenClosedStandardStreams();

}  // namespace brevan::platform
