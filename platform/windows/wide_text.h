// Text for the system's wide-character calls. The program keeps paths as UTF-8; the system's
// wide calls take and give UTF-16.
#pragma once

#include <string>

namespace brevan::platform::windows_os {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace brevan::platform::windows_os
