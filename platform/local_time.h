// The local calendar time of a moment, safe to ask from any thread.
#pragma once

#include <ctime>

namespace brevan::platform {

std::tm LocalTime(std::time_t moment);

}  // namespace brevan::platform
