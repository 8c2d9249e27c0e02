/*
 * Tests StringList's file round trip. Lines written by SaveToFile, including an empty line and
 * backslashes, load back equal. A hand-written file with LF, CRLF and no final line end loads as
 * three lines. Loading a removed file returns false and keeps the three lines.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace brevan::platform {
namespace {

TEST(StringList, SaveAndLoadRoundTripAndAcceptBothLineEnds) {
  const auto path = std::filesystem::temp_directory_path() / "brevan-strings.txt";
  StringList list;
  list.Add("E:\\COPY\\a.bin");
  list.Add("");
  list.Add("last");
  ASSERT_TRUE(list.SaveToFile(path.string()));
  StringList back;
  ASSERT_TRUE(back.LoadFromFile(path.string()));
  EXPECT_EQ(back.Lines(), list.Lines());

  // The CRLF ending leaves no carriage return in "two", and the unterminated last line still
  // counts.
  std::ofstream(path, std::ios::binary) << "one\ntwo\r\nthree";
  ASSERT_TRUE(back.LoadFromFile(path.string()));
  EXPECT_EQ(back.Lines(), (std::vector<std::string>{"one", "two", "three"}));
  std::filesystem::remove(path);

  // A file that cannot be read leaves the list as it was.
  EXPECT_FALSE(back.LoadFromFile(path.string()));
  EXPECT_EQ(back.Count(), 3u);
}

}  // namespace
}  // namespace brevan::platform
