/*
 * Checks CopyFileExclusive, which copies a source file into a target that must not exist yet and
 * gives the new file the requested mode. Each test has a scratch folder whose source holds
 * "program bytes"; the cases are a fresh copy at mode 0755, an existing target that fails and is
 * kept as it was, a link at the target that is not written through, and a missing source that
 * leaves no target behind.
 */
#include "platform/plain_files.h"

#include <gtest/gtest.h>

#include "deploy_fixture.h"

namespace brevan::shell {
namespace {

using platform::CopyFileExclusive;

class CopyFileExclusiveTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  std::string source = scratch / "source";
  std::string target = scratch / "target";
  void SetUp() override { testing::WriteText(source, "program bytes"); }
};

TEST_F(CopyFileExclusiveTest, CopiesIntoANewFileWithTheGivenMode) {
  ASSERT_TRUE(CopyFileExclusive(source, target, 0755));
  EXPECT_EQ(testing::ReadFile(target), testing::ReadFile(source));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(CopyFileExclusiveTest, ExistingTargetFailsAndIsKept) {
  testing::WriteText(target, "older copy");
  EXPECT_FALSE(CopyFileExclusive(source, target, 0755));
  const auto kept = testing::ReadFile(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "older copy");
}

TEST_F(CopyFileExclusiveTest, LinkAtTargetIsNotWrittenThrough) {
  const std::string victim = scratch / "victim";
  testing::WriteText(victim, "precious");
  ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
  // The link itself counts as an existing target, so the call fails and the file it points to
  // keeps "precious".
  EXPECT_FALSE(CopyFileExclusive(source, target, 0755));
  const auto kept = testing::ReadFile(victim);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
}

TEST_F(CopyFileExclusiveTest, MissingSourceCreatesNothing) {
  EXPECT_FALSE(CopyFileExclusive(scratch / "missing", target, 0755));
  EXPECT_FALSE(testing::PathExists(target));
}

}  // namespace
}  // namespace brevan::shell
