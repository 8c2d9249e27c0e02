#include "shell/plain_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/fd_io.h"

namespace brevan::shell {
namespace {

using platform::linux_os::ReadAll;
using platform::linux_os::WriteAll;

// Owns one descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  // O_NONBLOCK: a FIFO planted under the expected name must not hang the open.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > kMaxWholeFileSize) return std::nullopt;
  std::vector<std::uint8_t> data(size);
  if (!ReadAll(fd.get(), data.data(), size)) return std::nullopt;
  return data;
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data, mode_t mode) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.ok()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // An existing file keeps its old mode through O_CREAT; set it explicitly.
  if (::fchmod(fd.get(), mode) != 0) return false;
  const bool written = WriteAll(fd.get(), data.data(), data.size());
  return fd.Close() && written;
}

bool CopyFileExclusive(const std::string& source, const std::string& target, mode_t mode) {
  const auto data = ReadWholeFile(source);
  if (!data) return false;
  Fd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.ok()) return false;
  const bool written =
      ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), data->data(), data->size());
  if (fd.Close() && written) return true;
  ::unlink(target.c_str());
  return false;
}

}  // namespace brevan::shell
