#include "platform/thread_name.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace brevan::platform {

void NameCurrentThread(const char* name) {
  // SetThreadDescription came with Windows 10 1607: looked up, so older systems just skip it.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto setDescription = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!setDescription) return;
  setDescription(::GetCurrentThread(), windows_os::WideFromUtf8(name).c_str());
}

}  // namespace brevan::platform
