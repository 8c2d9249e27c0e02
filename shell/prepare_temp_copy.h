// The start-up step that makes the program run from its working folder in the user's temporary
// folder: "<temp>/ZIDI/" with the program file, and "<temp>/ZIDI/sys/" with the pass sound and
// the hub-restart program unpacked from the program file.
//
// A start from anywhere else rebuilds the working folder, copies the program file there, unpacks
// the embedded files, starts the copy with the same options, and asks this process to end. A
// program whose folder path contains "ZIDI" runs where it is.
//
// The program file copied is the running one when it carries our tag (see ProgramFileToCopy), so
// a start never hands over to another program. The desktop program's start-up (gui::StartUp) runs
// this step early in the main window's FormCreate.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace brevan::shell {

inline constexpr std::string_view kWorkingFolderMarker = "ZIDI";

struct TempCopyRequest {
  // The running program file, absolute (see CurrentProgramPath).
  std::string programPath;
  // The options the user gave (argv[1] on); the copy is started with the same ones.
  std::vector<std::string> options;
  // Asks the process to end once start-up is through; may be empty.
  std::function<void()> requestEnd;
  // Shows an error message box (text, caption); may be empty.
  std::function<void(const std::string& text, const std::string& caption)> showError;
  // Runs just before the copy is started; may be empty. The desktop program lets go of its
  // single-instance lock here, for the copy to take it.
  std::function<void()> beforeLaunch;
};

enum class TempCopyOutcome {
  kRunHere,          // already in the working folder (its path holds the marker)
  kCopyStarted,      // the copy runs; this process was asked to end
  kTempFolderError,  // no temporary folder: message shown, process asked to end
  kForeignFolder,    // the working folder or its sys folder is someone else's: left alone, run here
  kNothingToStart,   // no program file of ours found, or the copy missing: run here
  kStartFailed,      // the copy could not be started: run here
};

struct TempCopyResult {
  TempCopyOutcome outcome = TempCopyOutcome::kRunHere;
  std::string workingFolder;  // "<temp>/ZIDI/", empty without a temporary folder
  std::string sysFolder;      // "<temp>/ZIDI/sys/", empty without a temporary folder
  // Whether sysFolder is a real folder of this user. Files found in a folder that is not ours may
  // have been planted: never start the hub-restart program from it.
  bool sysFolderIsOurs = false;
};

TempCopyResult PrepareTempCopy(const TempCopyRequest& request);

}  // namespace brevan::shell
