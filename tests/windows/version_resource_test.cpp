// The program file's version resource, read back as the start-up reads it.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "shell/check_version_comment.h"
#include "shell/hfunction.h"
#include "shell/version_comments.h"
#include "shell/version_info.h"
#include "tests/support/trace_lines.h"
#include "tests/windows/wine_path.h"

namespace brevan::shell {
namespace {

TEST(VersionResource, TheFrontEndCarriesTheTagInItsComments) {
  testing::TraceLines trace;
  const std::string cli = testing::WinePath(BREVAN_CLI_PATH);
  EXPECT_EQ(ReadVersionComments(cli), std::string(kProgramTag));
  EXPECT_TRUE(CheckVersionComment(cli));
  EXPECT_TRUE(trace.Has("Comment: Brevan_Inside_D020"));
}

TEST(VersionResource, FilesWithoutOneAreNotOurs) {
  const std::string self = platform::CurrentProgramPath(nullptr);
  ASSERT_FALSE(self.empty());
  EXPECT_FALSE(ReadVersionComments(self));
  EXPECT_FALSE(CheckVersionComment(self));
  EXPECT_FALSE(CheckVersionComment("Z:\\no\\such\\file.exe"));
  EXPECT_FALSE(CheckVersionComment(self.substr(0, self.rfind('\\'))));  // a folder
}

// The system keeps a version record on Windows (Linux has none, and an empty name).
TEST(SystemName, ComesFromTheSystemsVersionRecord) {
  const std::string name = GetOsVersionName();
  EXPECT_NE(name.find("(Build "), std::string::npos) << name;
  EXPECT_EQ(name.back(), '\n');
}

}  // namespace
}  // namespace brevan::shell
