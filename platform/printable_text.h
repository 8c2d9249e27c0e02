// Text from a device or another process, made safe to show: nothing in it can steer a terminal,
// and the result is plain ASCII (so also valid UTF-8 for JSON).
#pragma once

#include <string>
#include <string_view>

namespace brevan::platform {

// Printable ASCII stays as it is; every other byte (control codes, DEL, bytes above 0x7F) is
// written as \xNN.
std::string PrintableAscii(std::string_view raw);

}  // namespace brevan::platform
