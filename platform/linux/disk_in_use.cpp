#include "platform/linux/disk_in_use.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/linux/block_devices.h"

namespace brevan::platform::linux_os {
namespace {

namespace fs = std::filesystem;

// A disk or one of its partitions: kernel name and "major:minor".
struct BlockNode {
  std::string name;
  std::string dev;
  fs::path dir;
};

std::string FirstWord(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  in >> word;
  return word;
}

// The partitions of a disk: the folders beside its attributes that carry a "partition" file.
std::vector<BlockNode> Partitions(const fs::path& diskDir) {
  std::vector<BlockNode> parts;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(diskDir, ec)) {
    if (!fs::exists(entry.path() / "partition", ec)) continue;
    parts.push_back(
        {entry.path().filename().string(), FirstWord(entry.path() / "dev"), entry.path()});
  }
  return parts;
}

// The disk and its partitions for a device number, or an empty list when no disk has it.
std::vector<BlockNode> DiskOf(const std::string& sysRoot, const std::string& dev) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "block", ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsPlainDiskName(name)) continue;
    std::vector<BlockNode> nodes{{name, FirstWord(entry.path() / "dev"), entry.path()}};
    const std::vector<BlockNode> parts = Partitions(entry.path());
    nodes.insert(nodes.end(), parts.begin(), parts.end());
    for (const BlockNode& node : nodes) {
      if (!node.dev.empty() && node.dev == dev) return nodes;
    }
  }
  return {};
}

// "dm-0" when a device-mapper or RAID device is built on the node, else empty.
std::string FirstHolder(const BlockNode& node) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(node.dir / "holders", ec)) {
    return entry.path().filename().string();
  }
  return {};
}

// One mount of the table: its device number, mount point (escaped as the kernel writes it, so
// always one printable word) and source.
struct Mount {
  std::string dev;
  std::string point;
  std::string source;
};

bool ReadMounts(const std::string& path, std::vector<Mount>& mounts) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // id parent major:minor root point options [optional fields] - type source options
    if (words.size() < 5) continue;
    Mount mount{words[2], words[4], {}};
    for (std::size_t i = 5; i + 2 < words.size(); ++i) {
      if (words[i] == "-") {
        mount.source = words[i + 2];
        break;
      }
    }
    mounts.push_back(mount);
  }
  return !in.bad();
}

// Why the disk `nodes` (the disk first, then its partitions) is in use, or empty.
std::string InUseReason(const std::vector<BlockNode>& nodes, const std::string& mountInfoPath) {
  for (const BlockNode& node : nodes) {
    const std::string holder = FirstHolder(node);
    if (!holder.empty()) return node.name + " is in use by " + holder;
  }
  std::vector<Mount> mounts;
  if (!ReadMounts(mountInfoPath, mounts)) return "the mount table cannot be read";
  for (const Mount& mount : mounts) {
    for (const BlockNode& node : nodes) {
      // Some file systems (btrfs) show an anonymous device number; their source still names
      // the partition.
      if (mount.dev == node.dev || mount.source == "/dev/" + node.name) {
        return node.name + " is mounted on " + mount.point;
      }
    }
  }
  return {};
}

std::string NotListed(const std::string& dev) {
  return "the device " + dev + " is not a disk this system lists";
}

}  // namespace

std::string DataWriteRefusal(const std::string& sysRoot, const std::string& mountInfoPath,
                             unsigned major, unsigned minor) {
  const std::string dev = std::to_string(major) + ":" + std::to_string(minor);
  const std::vector<BlockNode> nodes = DiskOf(sysRoot, dev);
  if (nodes.empty()) return NotListed(dev);
  const BlockNode& disk = nodes.front();
  if (FirstWord(disk.dir / "removable") != "1") return disk.name + " is not a removable disk";
  return InUseReason(nodes, mountInfoPath);
}

std::string DiskInUseReason(const std::string& sysRoot, const std::string& mountInfoPath,
                            unsigned major, unsigned minor) {
  const std::string dev = std::to_string(major) + ":" + std::to_string(minor);
  const std::vector<BlockNode> nodes = DiskOf(sysRoot, dev);
  return nodes.empty() ? NotListed(dev) : InUseReason(nodes, mountInfoPath);
}

}  // namespace brevan::platform::linux_os
