#include "shell/delete_folder_tree.h"

#include "platform/linux/folder_at.h"

namespace brevan::shell {

bool DeleteFolderTree(const std::string& folder) {
  return platform::linux_os::RemoveTree(folder);
}

}  // namespace brevan::shell
