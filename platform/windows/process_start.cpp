#include <windows.h>

#include <string>
#include <thread>

#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace brevan::platform {
namespace {

using windows_os::OwnedHandle;
using windows_os::WideFromUtf8;

// A pipe for one of the child's output streams: the writing end is inherited by the child, the
// reading end stays with us. False with the system's reason.
bool ChildOutputPipe(SECURITY_ATTRIBUTES& inherit, OwnedHandle& reader, OwnedHandle& writer,
                     std::string& why) {
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) {
    why = windows_os::WindowsErrorText(::GetLastError());
    return false;
  }
  reader.Reset(read);
  writer.Reset(write);
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// One argument as the C runtime splits a command line: quoted when it holds a blank, a tab or
// a quote (or is empty), with quotes and the backslashes before them escaped.
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring line = QuotedArgument(WideFromUtf8(program));
  for (const std::string& argument : arguments)
    line += L" " + QuotedArgument(WideFromUtf8(argument));
  return line;
}

// Whether `path` names a plain file (not a folder, not a link or junction); `why` says otherwise.
ProgramEnd CheckProgramFile(const std::string& path, std::string& why) {
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ProgramEnd::kNoFile;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = "a folder";
    return ProgramEnd::kRefused;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    why = "a link";
    return ProgramEnd::kRefused;
  }
  return ProgramEnd::kExited;
}

// Reads a pipe to its end, keeping the first `limit` bytes.
void Drain(HANDLE pipe, std::size_t limit, std::string& kept, bool& cut) {
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    const std::size_t room = limit > kept.size() ? limit - kept.size() : 0;
    kept.append(buffer, std::min<std::size_t>(room, n));
    if (n > room) cut = true;
  }
}

}  // namespace

bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder) {
  std::wstring line = CommandLine(program, arguments);
  const std::wstring folder = WideFromUtf8(workingFolder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No console of ours and a process group of its own: it outlives us and our Ctrl+C.
  if (!::CreateProcessW(WideFromUtf8(program).c_str(), line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

bool LaunchOwnProgram(const std::string& sharedFolder, const std::vector<std::string>& ownFolders,
                      const std::string& name, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, std::string& why) {
  // The user's own temporary folder, which on Windows only its owner (and administrators) may
  // write: the file is checked as a plain file and started by its path.
  std::string path = sharedFolder;
  for (const std::string& folder : ownFolders) path = JoinPath(path, folder);
  path = JoinPath(path, name);
  if (CheckProgramFile(path, why) != ProgramEnd::kExited) {
    if (why.empty()) why = "no such file";
    return false;
  }
  if (LaunchDetached(path, arguments, workingFolder)) return true;
  why = "cannot start " + path;
  return false;
}

ProgramRun RunCheckedProgram(const std::string& path, const std::vector<std::string>& arguments,
                             int timeLimitMs, std::size_t maxOutput) {
  ProgramRun run;
  run.end = CheckProgramFile(path, run.why);
  if (run.end != ProgramEnd::kExited) return run;

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle outReader, outWriter, errReader, errWriter;
  if (!ChildOutputPipe(inherit, outReader, outWriter, run.why) ||
      !ChildOutputPipe(inherit, errReader, errWriter, run.why)) {
    run.end = ProgramEnd::kNotStarted;
    return run;
  }
  const OwnedHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.get();
  startup.hStdOutput = outWriter.get();
  startup.hStdError = errWriter.get();
  std::wstring line = CommandLine(path, arguments);
  // An empty environment block: two terminating zeros.
  wchar_t environment[2] = {L'\0', L'\0'};
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(WideFromUtf8(path).c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment, nullptr,
                        &startup, &info)) {
    run.end = ProgramEnd::kNotStarted;
    run.why = windows_os::WindowsErrorText(::GetLastError());
    return run;
  }
  const OwnedHandle process(info.hProcess), thread(info.hThread);
  // Our copies of the writing ends go, so the reads end when the child's do.
  outWriter.Reset();
  errWriter.Reset();
  std::string errors;
  bool errorsCut = false;
  std::thread errorReader([&] { Drain(errReader.get(), maxOutput, errors, errorsCut); });
  std::thread outputReader([&] { Drain(outReader.get(), maxOutput, run.output, run.outputCut); });
  const DWORD waited = ::WaitForSingleObject(info.hProcess, static_cast<DWORD>(timeLimitMs));
  if (waited != WAIT_OBJECT_0) {
    ::TerminateProcess(info.hProcess, 1);
    ::WaitForSingleObject(info.hProcess, INFINITE);
  }
  outputReader.join();
  errorReader.join();
  run.errors = std::move(errors);
  DWORD status = 0;
  if (waited != WAIT_OBJECT_0) {
    run.end = ProgramEnd::kTimedOut;
  } else if (::GetExitCodeProcess(info.hProcess, &status)) {
    run.end = ProgramEnd::kExited;
    run.exitStatus = static_cast<int>(status);
  } else {
    run.end = ProgramEnd::kSignalled;
  }
  return run;
}

ProgramRun RunOwnHelper(const std::string& path, int /*ownFolders*/, int waitMs) {
  // The helper lies in the user's own temporary folder, which on Windows only its owner (and
  // administrators) may write; the file itself must be a plain file.
  ProgramRun run;
  run.end = CheckProgramFile(path, run.why);
  if (run.end != ProgramEnd::kExited) return run;
  std::wstring line = CommandLine(path, {});
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(WideFromUtf8(path).c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    run.end = ProgramEnd::kNotStarted;
    run.why = windows_os::WindowsErrorText(::GetLastError());
    return run;
  }
  const OwnedHandle process(info.hProcess), thread(info.hThread);
  if (::WaitForSingleObject(info.hProcess, static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0) {
    run.end = ProgramEnd::kTimedOut;  // left to finish on its own
    return run;
  }
  DWORD status = 0;
  run.end =
      ::GetExitCodeProcess(info.hProcess, &status) ? ProgramEnd::kExited : ProgramEnd::kSignalled;
  run.exitStatus = static_cast<int>(status);
  return run;
}

std::string CurrentProgramPath(const char* argv0) {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return argv0 ? argv0 : "";
    if (n < buffer.size()) {
      buffer.resize(n);
      return windows_os::Utf8FromWide(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: try again with more room
  }
}

}  // namespace brevan::platform
