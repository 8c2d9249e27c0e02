// A program started with standard input, output or error closed: what it then opens must not
// take the stream's number, or what it prints is written into that file (a disk, say).
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/linux_backend.h"
#include "platform/linux/standard_streams.h"

namespace brevan::platform::linux_os {
namespace {

namespace fs = std::filesystem;

// Exit codes of the children below, one per way to fail, so a failure says which check it was.
enum Failure {
  kPassed = 0,
  kStreamNotNull = 10,  // + the stream: it is not the null device
  kFileOnAStream = 20,  // the file took a stream's number
  kPrintReachedTheFile = 30,
  kDeviceNotUsable = 40,
  kCloseOnExecLost = 50,
};

bool IsNullDevice(int fd) {
  struct stat st {};
  const dev_t null = makedev(1, 3);
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null;
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class StandardStreams : public ::testing::Test {
 protected:
  StandardStreams() {
    std::string pattern = (fs::temp_directory_path() / "brevan-streams-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    file_ = (dir_ / "disk").string();
    std::FILE* f = std::fopen(file_.c_str(), "w");
    if (f) std::fclose(f);
  }
  ~StandardStreams() override { fs::remove_all(dir_); }

  // Lines printed to each stream, then flushed: none may reach `file_`.
  static void PrintEverywhere() {
    std::printf("trace: a line on standard output\n");
    std::fflush(stdout);
    std::fprintf(stderr, "trace: a line on standard error\n");
    (void)!::write(0, "x", 1);
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(StandardStreams, EachClosedStreamGetsTheNullDeviceAndAFileOpenedLaterStaysOffThem) {
  const std::vector<std::vector<int>> closedSets = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : closedSets) {
    std::string what;
    for (const int s : closed) what += std::to_string(s) + " ";
    EXPECT_EXIT(
        {
          for (const int s : closed) ::close(s);
          if (!OpenClosedStandardStreams()) std::_Exit(kDeviceNotUsable);
          for (const int s : closed) {
            if (!IsNullDevice(s)) std::_Exit(kStreamNotNull + s);
          }
          const int fd = ::open(file_.c_str(), O_RDWR | O_CLOEXEC);
          if (fd < 3) std::_Exit(kFileOnAStream);
          PrintEverywhere();
          std::_Exit(SizeOf(file_) == 0 ? kPassed : kPrintReachedTheFile);
        },
        ::testing::ExitedWithCode(kPassed), "")
        << "closed: " << what;
  }
}

TEST_F(StandardStreams, OpenStreamsAreLeftAsTheyAre) {
  EXPECT_EXIT(
      {
        // Standard output goes to our file: it must stay there.
        const int fd = ::open(file_.c_str(), O_WRONLY);
        if (fd < 0 || ::dup2(fd, 1) != 1) std::_Exit(kDeviceNotUsable);
        ::close(fd);
        if (!OpenClosedStandardStreams()) std::_Exit(kDeviceNotUsable);
        std::printf("kept\n");
        std::fflush(stdout);
        std::_Exit(SizeOf(file_) == 5 ? kPassed : kStreamNotNull + 1);
      },
      ::testing::ExitedWithCode(kPassed), "");
}

TEST_F(StandardStreams, ADeviceOpenedOnAStreamsNumberIsMovedAndTheNullDeviceTakesTheNumber) {
  struct Case {
    const char* what;
    std::vector<int> closed;  // the first, the lowest, is the number the device gets
    int cloexec;
  } cases[] = {
      {"output, close-on-exec", {1}, O_CLOEXEC},
      {"input, inheritable", {0}, 0},
      {"error", {2}, O_CLOEXEC},
      {"output, with error closed too", {1, 2}, O_CLOEXEC},
      {"input, with error closed too", {0, 2}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          // Empty again: the case before wrote to it.
          if (::truncate(file_.c_str(), 0) != 0) std::_Exit(kDeviceNotUsable);
          for (const int s : c.closed) ::close(s);
          const int opened = ::open(file_.c_str(), O_RDWR | c.cloexec);
          if (opened != c.closed.front()) std::_Exit(kDeviceNotUsable);
          const int fd = KeepOffStandardStreams(opened);
          if (fd < 3) std::_Exit(kFileOnAStream);
          if (((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) != (c.cloexec != 0)) {
            std::_Exit(kCloseOnExecLost);
          }
          for (const int s : c.closed) {
            if (!IsNullDevice(s)) std::_Exit(kStreamNotNull + s);
          }
          PrintEverywhere();
          if (SizeOf(file_) != 0) std::_Exit(kPrintReachedTheFile);
          // The moved descriptor is still the file.
          if (::write(fd, "d", 1) != 1 || SizeOf(file_) != 1) std::_Exit(kDeviceNotUsable);
          std::_Exit(kPassed);
        },
        ::testing::ExitedWithCode(kPassed), "")
        << c.what;
  }
}

TEST(KeepOffStandardStreams, OtherNumbersPassThrough) {
  EXPECT_EQ(KeepOffStandardStreams(-1), -1);
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 3);
  EXPECT_EQ(KeepOffStandardStreams(fd), fd);
  ::close(fd);
}

// The drive open itself keeps off the streams, for a stream closed after start-up.
TEST_F(StandardStreams, TheDriveOpenNeverUsesAStreamsNumber) {
  EXPECT_EXIT(
      {
        ::close(2);
        LinuxBackend backend(dir_.string(), dir_.string(), "/nonexistent");
        const DriveHandle handle = backend.Open(file_);
        if (handle == kInvalidHandle) std::_Exit(kDeviceNotUsable);
        if (!IsNullDevice(2)) std::_Exit(kStreamNotNull + 2);
        std::fprintf(stderr, "trace: Open Drive success\n");
        if (SizeOf(file_) != 0) std::_Exit(kPrintReachedTheFile);
        std::_Exit(backend.Close(handle) ? kPassed : kDeviceNotUsable);
      },
      ::testing::ExitedWithCode(kPassed), "");
}

}  // namespace
}  // namespace brevan::platform::linux_os
