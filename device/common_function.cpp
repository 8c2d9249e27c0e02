#include "device/common_function.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <vector>

#include "platform/file_output.h"
#include "platform/main_loop.h"
#include "platform/regular_file.h"
#include "platform/trace.h"

namespace brevan::device {

void CommonFunction::Log(const std::string& text, bool toMemo) const {
  platform::SendTrace(text);
  if (memo_ && toMemo) memo_->AppendLine(text);
}

std::string CommonFunction::CapacityText(std::uint32_t lastLba) {
  char text[32] = {};
  if (lastLba >= 0x800 && lastLba <= 0x200000) {
    std::snprintf(text, sizeof text, "%02d MB", static_cast<int>(lastLba / 2048));
  } else if (lastLba > 0x200000) {
    // Single precision on purpose: the size texts must read as they always have.
    const float gib = static_cast<float>(lastLba) * (1.0f / 2097152.0f);
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(gib));
  }
  return text;
}

void CommonFunction::WaitTicks(std::uint32_t count) {
  platform::PauseWithEvents(count * 100u);
}

bool CommonFunction::WriteBinFile(const std::uint8_t* data, std::size_t length,
                                  const std::string& fileName, bool inCurrentDirectory) const {
  std::string path = fileName;
  if (inCurrentDirectory) {
    std::error_code ec;
    path = (std::filesystem::current_path(ec) / fileName).string();
  }
  Log(path, true);
  // Dumps land in folders other users may write to as well: a link or a file of someone else
  // under the name is refused, never followed or overwritten.
  switch (platform::WriteFileNoFollow(path, data, length)) {
    case platform::FileWrite::kDone:
      return true;
    case platform::FileWrite::kOpenFailed:
      Log("File Open Error", true);
      return false;
    case platform::FileWrite::kWriteFailed:
      // A short write is as much a failure as a failed close: the file is incomplete.
      Log("File Close Error", true);
      return false;
  }
  return false;
}

std::unique_ptr<std::uint8_t[]> CommonFunction::ReadWholeFile(const std::string& fileName,
                                                              std::size_t& size) const {
  size = 0;
  // The file a user chose: a link is followed, and it is taken at the length it states. Only a
  // regular file has a length to read: a folder, a device or a FIFO fails as a file not opened.
  std::vector<std::uint8_t> data;
  std::string why;
  switch (platform::ReadWholeFile(fileName,
                                  {std::numeric_limits<std::size_t>::max(),
                                   platform::FileLength::kAsStated, platform::FinalLink::kFollow},
                                  data, why)) {
    case platform::FileRead::kDone:
      break;
    case platform::FileRead::kOpenFailed:
      Log("File Open Error", true);
      return nullptr;
    case platform::FileRead::kReadFailed:
      Log("File Close Error", true);
      return nullptr;
  }
  // One byte more than the file, as the console's buffers have always had.
  std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[data.size() + 1]);
  if (!copy) {
    // A file too large for memory is a read that failed, not an exception.
    Log("File Close Error", true);
    return nullptr;
  }
  std::copy(data.begin(), data.end(), copy.get());
  size = data.size();
  return copy;
}

std::unique_ptr<std::uint8_t[]> CommonFunction::ReadBinFile(const std::string& fileName,
                                                            std::size_t& size) const {
  Log(fileName, true);
  return ReadWholeFile(fileName, size);
}

std::unique_ptr<std::uint8_t[]> CommonFunction::ReadBinFileW(const std::string& fileName,
                                                             std::size_t& size) const {
  Log("", true);
  return ReadWholeFile(fileName, size);
}

char CommonFunction::DecimalKeyFilter(char key) {
  if ((key >= '0' && key <= '9') || key == '\b' || key == '.') return key;
  return 0;
}

char CommonFunction::HexKeyFilter(char key) {
  if ((key >= '0' && key <= '9') || key == '\b' || (key >= 'a' && key <= 'f')) return key;
  return 0;
}

std::uint32_t CommonFunction::SwapBytes32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

std::uint16_t CommonFunction::AppendChecksum(std::uint8_t* buffer, std::size_t length) {
  if (!buffer || length < 2) return 0;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 2 < length; ++i) sum += buffer[i];
  const auto checksum = static_cast<std::uint16_t>(sum & 0xFFFF);
  buffer[length - 2] = static_cast<std::uint8_t>(checksum >> 8);
  buffer[length - 1] = static_cast<std::uint8_t>(checksum & 0xFF);
  return checksum;
}

}  // namespace brevan::device
