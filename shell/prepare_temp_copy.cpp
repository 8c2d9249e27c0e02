#include "shell/prepare_temp_copy.h"

#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/trace.h"
#include "shell/delete_folder_tree.h"
#include "shell/extract_embedded_files.h"
#include "shell/find_tagged_program_file.h"
#include "shell/path_kind.h"
#include "shell/plain_files.h"
#include "shell/temp_folder.h"

namespace brevan::shell {
namespace {

using platform::SendTrace;

bool Exists(const std::string& path) {
  return KindOf(path) != PathKind::kMissing;
}

bool IsRegularFile(const std::string& path) {
  return KindOf(path) == PathKind::kFile;
}

// An old folder of ours is emptied and rebuilt; one that is not ours is reported and kept.
bool RebuildOwnFolder(const std::string& folder) {
  if (Exists(folder)) {
    if (!IsOwnFolder(folder)) {
      SendTrace("not our folder, left alone: " + folder);
      return false;
    }
    // A copy still running from here may keep parts of it; what stays is reused.
    DeleteFolderTree(folder);
  }
  if (ClaimOwnFolder(folder)) return true;
  SendTrace("cannot use folder: " + folder);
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

  const std::string temp = UserTempFolder();
  if (temp.empty()) {
    if (request.showError) request.showError("Get Temp Path Error!!", "ERROR");
    End(request);
    result.outcome = TempCopyOutcome::kTempFolderError;
    return result;
  }
  result.workingFolder = platform::JoinPath(temp, kWorkingFolderMarker) + platform::kPathSeparator;
  result.sysFolder = platform::JoinPath(result.workingFolder, "sys") + platform::kPathSeparator;

  if (programFolder.find(kWorkingFolderMarker) != std::string::npos) {
    SendTrace("same dir.");
    result.sysFolderIsOurs = IsOwnFolder(result.workingFolder) && IsOwnFolder(result.sysFolder);
    return result;
  }
  SendTrace("not same dir.");

  if (!RebuildOwnFolder(result.workingFolder)) {
    result.outcome = TempCopyOutcome::kForeignFolder;
    return result;
  }
  const std::string name = ProgramFileToCopy(request.programPath);
  const std::string target = platform::JoinPath(result.workingFolder, name);
  const bool copied =
      !name.empty() && CopyFileExclusive(platform::JoinPath(programFolder, name), target, 0755);
  SendTrace(std::string("copy file:") + (copied ? "1" : "0"));

  result.sysFolderIsOurs = RebuildOwnFolder(result.sysFolder);
  if (!result.sysFolderIsOurs) {
    result.outcome = TempCopyOutcome::kForeignFolder;
    return result;
  }
  // A copy left from an earlier start (when the copy above failed) is unpacked and started too.
  if (name.empty() || !IsRegularFile(target)) {
    SendTrace("no program file to start");
    result.outcome = TempCopyOutcome::kNothingToStart;
    return result;
  }
  ExtractEmbeddedFiles(result.sysFolder, target);
  if (request.beforeLaunch) request.beforeLaunch();
  // Started through the descriptor its checks were made on, so nothing put in its place after
  // the copy is what runs.
  std::string why;
  if (!platform::LaunchOwnProgram(temp, {std::string(kWorkingFolderMarker)}, name, request.options,
                                  result.workingFolder, why)) {
    SendTrace("cannot start " + target + ": " + why);
    result.outcome = TempCopyOutcome::kStartFailed;
    return result;
  }
  End(request);
  result.outcome = TempCopyOutcome::kCopyStarted;
  return result;
}

}  // namespace brevan::shell
