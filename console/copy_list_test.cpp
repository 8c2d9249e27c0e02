// "CopyFile": the copy-list test. The source pattern is written at every block the list file
// names, read back and compared; each mismatch is kept as a file.
#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "console/card_addressing.h"
#include "console/copy_list_file.h"
#include "console/job_runner.h"
#include "platform/regular_file.h"
#include "platform/scsi_opcodes.h"

namespace brevan::console {
namespace {

constexpr std::uint32_t kCopyTimeout = 16;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A block number: decimal digits that fit the 32-bit block field of the sector commands.
bool ParseBlock(const std::string& text, std::uint64_t& block) {
  if (text.empty() || text.size() > 10) return false;
  block = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    block = block * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return block <= 0xFFFFFFFFull;
}

struct ListEntry {
  std::string text;  // the line as the memo shows it
  std::uint64_t block;
};

}  // namespace

bool LoadCopyList(const std::string& path, std::vector<std::string>& lines, std::string& why) {
  lines.clear();
  std::vector<std::uint8_t> data;
  if (!platform::ReadRegularFile(path, kMaxListBytes, data, why)) return false;
  std::string line;
  for (const std::uint8_t byte : data) {
    if (byte == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += static_cast<char>(byte);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return true;
}

void JobRunner::RunCopyList(ConsoleJob& job, device::DriveHandle handle) {
  if (job.capacity == 0) return;
  // Everything is checked before the first block is written.
  const std::string listPath = FilePath(job.listFile);
  Line(listPath);
  std::vector<std::string> lines;
  std::string why;
  if (!LoadCopyList(listPath, lines, why)) {
    Line("Cannot read " + listPath + " (" + why + "); the copy-list test did not run.");
    job.failed = true;
    job.badInput = true;
    return;
  }
  std::vector<ListEntry> entries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = Trimmed(lines[i]);
    if (text.empty()) continue;  // a blank line, such as an editor's last one, names nothing
    std::uint64_t block = 0;
    if (!ParseBlock(text, block)) {
      Line(listPath + " line " + std::to_string(i + 1) + ": \"" + text +
           "\" is not a block number; the copy-list test did not run.");
      job.failed = true;
      job.badInput = true;
      return;
    }
    entries.push_back({text, block});
  }
  if (job.length > kChunkBytes) {
    Line("A data length of " + std::to_string(job.length) + " bytes is more than the " +
         std::to_string(kChunkBytes) +
         " bytes of the test pattern; the copy-list test did not "
         "run.");
    job.failed = true;
    job.badInput = true;
    return;
  }
  if (!MayOverwrite(job, handle)) return;

  const auto area = platform::ZeroedBlock::Required(platform::kMaxTransferBytes);
  const std::span<std::uint8_t> source(area.Data(), area.Size());
  FillSourcePattern(source.data());
  const std::uint32_t unit = device_.AddressingUnit();
  const double steps = 2.0 * static_cast<double>(entries.size());
  // A line is a block number on every card: its card address follows the addressing unit.
  // The blocks before a failed write are the ones that hold the pattern.
  std::size_t written = 0;
  bool writeFailed = false;
  for (; written < entries.size() && GoOn(job); ++written) {
    if (!device_.ReadWriteSectors(handle, platform::kOpWrite10,
                                  BlockAddress(entries[written].block, unit), source.data(),
                                  job.length, kCopyTimeout)) {
      job.writeResult = false;
      job.failed = true;
      writeFailed = true;
      break;
    }
    Progress(100.0 * static_cast<double>(written + 1) / steps, {"Write " + entries[written].text});
  }
  for (std::size_t i = 0; i < entries.size() && !job.stopped && GoOn(job); ++i) {
    if (i >= written) {
      // Reading back a block that was never written would compare whatever it held before:
      // with a pattern of zeros, an untouched block compares equal.
      Line("Cmp Fail: " + entries[i].text +
           (writeFailed && i == written ? " (the write failed; not compared)"
                                        : " (not written after a failed write; not compared)"));
      ++job.failCount;
      continue;
    }
    if (!device_.ReadWriteSectors(handle, platform::kOpRead10, BlockAddress(entries[i].block, unit),
                                  transfer_.data(), job.length, kCopyTimeout)) {
      job.readResult = false;
      job.failed = true;
      break;
    }
    if (std::memcmp(transfer_.data(), source.data(), job.length) == 0) {
      Line("Cmp Pass: " + entries[i].text);
    } else {
      Line("Cmp Fail: " + entries[i].text);
      WriteDump(job, transfer_.data(), job.length,
                "Cmp_Fail_LBA_" + std::to_string(entries[i].block) + ".bin");
      ++job.failCount;
    }
    Progress(100.0 * static_cast<double>(entries.size() + i + 1) / steps,
             {"Compare " + entries[i].text});
  }
  Line("Fail Cnt: " + std::to_string(job.failCount));
}

}  // namespace brevan::console
