#include "shell/prepare_temp_copy.h"

#include "platform/delete_folder_tree.h"
#include "platform/path_text.h"
#include "platform/temp_folder.h"
#include "platform/trace.h"
#include "platform/working_folder.h"
#include "shell/extract_embedded_files.h"
#include "shell/find_tagged_program_file.h"

namespace brevan::shell {
namespace {

using platform::SendTrace;

// An old folder of ours is emptied and rebuilt; one that is not ours is reported and kept.
bool RebuildOwnFolder(const platform::WorkingFolder& parent, const std::string& name,
                      const std::string& shownAs, platform::WorkingFolder& folder) {
  std::string why;
  switch (parent.Rebuild(name, folder, why)) {
    case platform::WorkingFolder::Claim::kReady:
      return true;
    case platform::WorkingFolder::Claim::kForeign:
      SendTrace("not our folder, left alone: " + shownAs);
      return false;
    case platform::WorkingFolder::Claim::kFailed:
      break;
  }
  SendTrace("cannot use folder: " + shownAs);
  return false;
}

void End(const TempCopyRequest& request) {
  if (request.requestEnd) request.requestEnd();
}

}  // namespace

TempCopyResult PrepareTempCopy(const TempCopyRequest& request) {
  TempCopyResult result;
  std::string programFolder = platform::FolderOf(request.programPath);
  if (programFolder.empty()) programFolder = platform::JoinPath(".", "");

  const std::string temp = platform::UserTempFolder();
  std::string why;
  // Every step below is taken in this folder as it was opened and checked, not by its path.
  const platform::WorkingFolder base =
      temp.empty() ? platform::WorkingFolder() : platform::WorkingFolder::OpenBase(temp, why);
  if (!base.ok()) {
    if (!temp.empty()) SendTrace("temporary folder refused: " + why);
    if (request.showError) request.showError("Get Temp Path Error!!", "ERROR");
    End(request);
    result.outcome = TempCopyOutcome::kTempFolderError;
    return result;
  }
  result.workingFolder = platform::JoinPath(temp, kWorkingFolderMarker) + platform::kPathSeparator;
  result.sysFolder = platform::JoinPath(result.workingFolder, "sys") + platform::kPathSeparator;

  if (programFolder.find(kWorkingFolderMarker) != std::string::npos) {
    SendTrace("same dir.");
    result.sysFolderIsOurs =
        platform::IsOwnFolder(result.workingFolder) && platform::IsOwnFolder(result.sysFolder);
    return result;
  }
  SendTrace("not same dir.");

  platform::WorkingFolder working;
  if (!RebuildOwnFolder(base, std::string(kWorkingFolderMarker), result.workingFolder, working)) {
    result.outcome = TempCopyOutcome::kForeignFolder;
    return result;
  }
  const std::string name = ProgramFileToCopy(request.programPath);
  const bool copied =
      !name.empty() && working.CopyIn(platform::JoinPath(programFolder, name), name, 0755);
  SendTrace(std::string("copy file:") + (copied ? "1" : "0"));

  platform::WorkingFolder sys;
  result.sysFolderIsOurs = RebuildOwnFolder(working, "sys", result.sysFolder, sys);
  if (!result.sysFolderIsOurs) {
    result.outcome = TempCopyOutcome::kForeignFolder;
    return result;
  }
  // A copy left from an earlier start (when the copy above failed) is unpacked and started too.
  const std::string target = platform::JoinPath(result.workingFolder, name);
  if (name.empty() || !working.HasFile(name)) {
    SendTrace("no program file to start");
    result.outcome = TempCopyOutcome::kNothingToStart;
    return result;
  }
  ExtractEmbeddedFiles(sys, working, name);
  if (request.beforeLaunch) request.beforeLaunch();
  // Started from the folder written into, through the descriptor its checks were made on, so
  // nothing put in its place after the copy is what runs.
  if (!working.Launch(name, request.options, why)) {
    SendTrace("cannot start " + target + ": " + why);
    result.outcome = TempCopyOutcome::kStartFailed;
    return result;
  }
  End(request);
  result.outcome = TempCopyOutcome::kCopyStarted;
  return result;
}

}  // namespace brevan::shell
