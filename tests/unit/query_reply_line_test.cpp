// The one line the vendor query helper prints, and how strictly it is read back.
#include "device/query_reply_line.h"

#include <gtest/gtest.h>

#include <array>

namespace brevan::device {
namespace {

TEST(QueryReplyLine, EachByteAsTwoLowerCaseDigitsThenANewline) {
  const std::uint8_t reply[] = {0x00, 0x0F, 0xA5, 0xFF, 0x32};
  EXPECT_EQ(QueryReplyLine(reply, sizeof reply), "000fa5ff32\n");
  std::array<std::uint8_t, 5> back{};
  ASSERT_TRUE(ParseQueryReplyLine("000fa5ff32\n", back.data(), back.size()));
  EXPECT_EQ(back, (std::array<std::uint8_t, 5>{0x00, 0x0F, 0xA5, 0xFF, 0x32}));
}

TEST(QueryReplyLine, AnythingButThatExactShapeIsRefusedAndLeavesTheReplyAlone) {
  const char* refused[] = {
      "000fa5ff3\n",     // a digit short
      "000fa5ff3200\n",  // a byte too many
      "000fa5ff32",      // no newline
      "000fa5ff32 ",     // something else in its place
      "000fa5ff320",     //
      "000fa5ff32\r\n",  // another line end
      "000FA5FF32\n",    // upper case
      "000fa5ff3g\n",    // not a digit
      " 00fa5ff32\n",    // a space
      "000fa5ff32\n\n",  // a second line
      "0x0fa5ff32\n",    // a prefix
      "",
  };
  for (const char* line : refused) {
    std::array<std::uint8_t, 5> reply{7, 7, 7, 7, 7};
    EXPECT_FALSE(ParseQueryReplyLine(line, reply.data(), reply.size())) << line;
    EXPECT_EQ(reply, (std::array<std::uint8_t, 5>{7, 7, 7, 7, 7})) << line;
  }
}

}  // namespace
}  // namespace brevan::device
