/*
 * Deletes a folder and its content through the Linux RemoveTree.
 */
#include "platform/delete_folder_tree.h"

#include "platform/linux/folder_at.h"

namespace brevan::platform {

bool DeleteFolderTree(const std::string& folder) {
  return linux_os::RemoveTree(folder);
}

}  // namespace brevan::platform
