#include "platform/trace.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/runtime_folder.h"
#include "platform/linux/trace_socket.h"
#include "platform/printable_text.h"

namespace brevan::platform {
namespace {

namespace fs = std::filesystem;

// A private runtime folder and temporary folder for the length of a test, so the trace socket of
// a test never meets a real viewer.
class TraceFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "brevan-trace-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    runtime_ = root_ / "runtime";
    tmp_ = root_ / "tmp";
    fs::create_directory(runtime_);
    fs::create_directory(tmp_);
    ::chmod(runtime_.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    ::unsetenv("BREVAN_TRACE_SOCKET");
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("TMPDIR");
    fs::remove_all(root_);
  }

  fs::path root_, runtime_, tmp_;
};

// A viewer as the trace viewer binds it.
class Viewer {
 public:
  Viewer() : fd_(linux_os::BindTraceViewerSocket()) {}
  ~Viewer() {
    if (fd_ >= 0) ::close(fd_);
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;
  bool Bound() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  std::string Receive() const { return ReceiveOn(fd_); }

  static std::string ReceiveOn(int fd) {
    char buffer[1024];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n < 0 ? "<nothing>" : std::string(buffer, static_cast<std::size_t>(n));
  }

 private:
  int fd_;
};

TEST_F(TraceFolders, AViewerGetsEachLineCutTo254Characters) {
  Viewer viewer;
  ASSERT_TRUE(viewer.Bound());
  EXPECT_EQ(linux_os::TraceSocketPath(), (runtime_ / "brevan-inside-trace").string());
  SendTrace("Scan Devcie");
  SendTrace(std::string(300, 'x'));
  SendTrace("");
  SendTrace(static_cast<const char*>(nullptr));
  EXPECT_EQ(viewer.Receive(), "Scan Devcie");
  EXPECT_EQ(viewer.Receive(), std::string(254, 'x'));
  EXPECT_EQ(viewer.Receive(), "");
  EXPECT_EQ(viewer.Receive(), "");
  EXPECT_EQ(viewer.Receive(), "<nothing>");
}

TEST_F(TraceFolders, WithoutAViewerNothingHappensAndObserversStillSeeTheLine) {
  std::vector<std::string> seen;
  SetTraceObserver([&](const std::string& l) { seen.push_back(l); });
  SendTrace("alone");
  SetTraceObserver(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"alone"});
}

TEST_F(TraceFolders, ASecondViewerIsRefusedAndOneLeftBehindByADeadViewerIsReplaced) {
  Viewer first;
  ASSERT_TRUE(first.Bound());
  Viewer second;
  EXPECT_FALSE(second.Bound());
  // The first viewer dies without removing its socket file.
  ::close(first.Release());
  Viewer third;
  ASSERT_TRUE(third.Bound());
  SendTrace("to the new viewer");
  EXPECT_EQ(third.Receive(), "to the new viewer");
}

// Another user could read (or forge) the lines in a folder that is not this user's alone: such
// a runtime folder is passed over for a private folder in the temporary folder.
TEST_F(TraceFolders, ARuntimeFolderOthersCanReachIsNotUsed) {
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path& root)> make;
  };
  const std::vector<Case> cases = {
      {"open to everybody",
       [](const fs::path& root) {
         fs::create_directory(root / "open");
         ::chmod((root / "open").c_str(), 0777);
         return root / "open";
       }},
      {"readable by the group",
       [](const fs::path& root) {
         fs::create_directory(root / "group");
         ::chmod((root / "group").c_str(), 0750);
         return root / "group";
       }},
      {"a link to a private folder",
       [this](const fs::path& root) {
         fs::create_directory_symlink(runtime_, root / "link");
         return root / "link";
       }},
      {"a relative path", [](const fs::path&) { return fs::path("runtime"); }},
      {"another user's",
       [](const fs::path& root) {
         fs::create_directory(root / "theirs");
         ::chmod((root / "theirs").c_str(), 0700);
         // Only root can give a folder away; elsewhere this case is the private folder's own.
         if (::chown((root / "theirs").c_str(), 65534, 65534) != 0) return fs::path("runtime");
         return root / "theirs";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path bad = c.make(root_);
    ::setenv("XDG_RUNTIME_DIR", bad.c_str(), 1);
    const fs::path fallback = tmp_ / ("brevan-inside-" + std::to_string(::geteuid()));
    EXPECT_EQ(linux_os::UserRuntimeFolder(), fallback.string());
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(linux_os::TraceSocketPath(), (fallback / "brevan-inside-trace").string());
  }
}

// In a temporary folder where others may rename entries, ours could be swapped for theirs
// between its check and the socket's use: no folder is made there.
TEST_F(TraceFolders, NoPrivateFolderInATemporaryFolderOthersMayChange) {
  ::setenv("XDG_RUNTIME_DIR", "", 1);
  const fs::path own = tmp_ / ("brevan-inside-" + std::to_string(::geteuid()));
  struct Case {
    mode_t mode;
    bool used;
  } cases[] = {{0755, true}, {01777, true}, {0777, false}, {0775, false}};
  for (const auto& c : cases) {
    fs::remove_all(own);
    ASSERT_EQ(::chmod(tmp_.c_str(), c.mode), 0);
    EXPECT_EQ(linux_os::UserRuntimeFolder(), c.used ? own.string() : "") << std::oct << c.mode;
    EXPECT_EQ(fs::exists(own), c.used) << std::oct << c.mode;
  }
  ::chmod(tmp_.c_str(), 0755);
}

TEST_F(TraceFolders, NoPrivateFolderAtAllMeansNoSocket) {
  ::setenv("XDG_RUNTIME_DIR", "", 1);
  // Somebody else's entry where the private folder would be made: here a plain file.
  const fs::path taken = tmp_ / ("brevan-inside-" + std::to_string(::geteuid()));
  std::FILE* f = std::fopen(taken.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(linux_os::UserRuntimeFolder(), "");
  EXPECT_EQ(linux_os::TraceSocketPath(), "");
  Viewer viewer;
  EXPECT_FALSE(viewer.Bound());
  SendTrace("goes nowhere");  // and does not crash
}

TEST_F(TraceFolders, ASocketNameWithASlashCannotLeaveTheFolder) {
  ::setenv("BREVAN_TRACE_SOCKET", "../elsewhere", 1);
  EXPECT_EQ(linux_os::TraceSocketPath(), (runtime_ / "brevan-inside-trace").string());
  ::setenv("BREVAN_TRACE_SOCKET", "mine", 1);
  EXPECT_EQ(linux_os::TraceSocketPath(), (runtime_ / "mine").string());
}

TEST(PrintableAscii, ShowsEveryByteThatCouldSteerATerminalAsHex) {
  const struct {
    std::string raw;
    std::string shown;
  } cases[] = {
      {"Scan Devcie 0x12 ~", "Scan Devcie 0x12 ~"}, {"\x1b[2Jclear", "\\x1B[2Jclear"},
      {std::string("a\0b", 3), "a\\x00b"},          {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},          {"caf\xc3\xa9", "caf\\xC3\\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableAscii(c.raw), c.shown) << c.shown;
}

}  // namespace
}  // namespace brevan::platform
