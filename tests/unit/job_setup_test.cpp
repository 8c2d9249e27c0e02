// The set-up a console job gets from either front end.
#include "console/job_setup.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "console/data_setup.h"

namespace brevan::console {
namespace {

std::vector<std::uint8_t> Contents(ConsoleBuffer& buffer) {
  return {buffer.Data(), buffer.Data() + buffer.Size()};
}

TEST(JobSetup, TheRandomPatternIsSeededFromTheClock) {
  ConsoleBuffer made;
  ConsoleBuffer expected;
  // Made again should the clock turn to the next second in between.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_TRUE(SetUpPatternBuffer(made, 4096, kRandomPattern));
    if (PatternSeedNow() != before) continue;
    ASSERT_TRUE(BuildPatternBuffer(expected, 4096, kRandomPattern, before));
    EXPECT_EQ(Contents(made), Contents(expected));
    ASSERT_TRUE(BuildPatternBuffer(expected, 4096, kRandomPattern, before - 1));
    EXPECT_NE(Contents(made), Contents(expected));  // a second earlier gives other bytes
    return;
  }
  FAIL() << "the clock kept turning";
}

TEST(JobSetup, AFixedPatternFillsTheSize) {
  ConsoleBuffer buffer;
  ASSERT_TRUE(SetUpPatternBuffer(buffer, 1024, 2));  // 0x55
  EXPECT_EQ(Contents(buffer), std::vector<std::uint8_t>(1024, 0x55));
}

TEST(JobSetup, TheJobIsHandedOverOnTheBufferAsItIsNow) {
  ConsoleBuffer buffer;
  ConsoleJob job;
  job.address = 0x1234;
  SetUpJob(job, kRead, buffer);
  EXPECT_EQ(job.commandIndex, kRead);
  EXPECT_TRUE(job.pending);
  EXPECT_EQ(job.buffer, buffer.Data());  // the inline area
  EXPECT_EQ(job.bufferSize, kInlineAreaSize);
  EXPECT_EQ(job.address, 0x1234u);  // the command's own fields are the caller's

  ASSERT_TRUE(buffer.Allocate(3 * 512));  // the data set-up replaced the block since
  BindBuffer(job, buffer);
  EXPECT_EQ(job.buffer, buffer.Data());
  EXPECT_EQ(job.bufferSize, 3u * 512);
}

}  // namespace
}  // namespace brevan::console
