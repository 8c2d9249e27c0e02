// A folder of its own for one test in the temporary folder, deleted again at the end.
#pragma once

#include <windows.h>

#include <string>

#include "platform/delete_folder_tree.h"

namespace brevan::testing {

class WindowsScratchFolder {
 public:
  // Process numbers come back under Wine: a name left by an earlier run is skipped.
  WindowsScratchFolder() {
    char temp[MAX_PATH + 1] = {};
    ::GetTempPathA(sizeof temp, temp);
    static int count = 0;
    for (int tries = 0; tries < 1000 && path_.empty(); ++tries) {
      const std::string candidate = std::string(temp) + "brevan_test_" +
                                    std::to_string(::GetCurrentProcessId()) + "_" +
                                    std::to_string(++count);
      if (::CreateDirectoryA(candidate.c_str(), nullptr)) path_ = candidate;
    }
  }
  // A program started from inside may still be running for a moment and hold its file.
  ~WindowsScratchFolder() {
    for (int tries = 0; tries < 50 && !path_.empty() && !platform::DeleteFolderTree(path_);
         ++tries) {
      ::Sleep(100);
    }
  }
  WindowsScratchFolder(const WindowsScratchFolder&) = delete;
  WindowsScratchFolder& operator=(const WindowsScratchFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace brevan::testing
