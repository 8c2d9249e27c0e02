// The one whole-file reader under each caller's rules, and the folder listing that shares the
// tree removal's listing: neither goes through a link where the rules refuse one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "deploy_fixture.h"
#include "platform/folder_listing.h"
#include "platform/regular_file.h"

namespace brevan::platform {
namespace {

namespace fixture = brevan::shell::testing;

// Turns text into the byte vector that the read results are compared with.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

class WholeFileTest : public ::testing::Test {
 protected:
  // The file holds exactly 12 bytes, so the cases' limits of 12 and 11 sit on either side of its
  // size.
  void SetUp() override {
    fixture::WriteText(file, "twelve bytes");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  }

  fixture::ScratchFolder scratch;
  std::string file = scratch / "file";
  std::string link = scratch / "link";
  std::string fifo = scratch / "fifo";
  std::string folder = scratch / "folder";
};

// The file reads under a limit of 12 and fails with "larger than 11 bytes" under 11, in both
// length modes. kRefuse turns a link away in both modes, while kFollow reads through it.
TEST_F(WholeFileTest, EachCallersRulesDecideWhatIsRead) {
  constexpr auto kStated = FileLength::kAsStated;
  constexpr auto kToLimit = FileLength::kUpToLimit;
  constexpr auto kFollow = FinalLink::kFollow;
  constexpr auto kRefuse = FinalLink::kRefuse;
  struct Case {
    const char* what;
    std::string path;
    FileReadRules rules;
    FileRead result;
    std::string why;  // empty: not checked
  } cases[] = {
      {"a file at its stated length", file, {12, kStated, kRefuse}, FileRead::kDone, ""},
      {"a file read to its end", file, {12, kToLimit, kFollow}, FileRead::kDone, ""},
      {"a link, followed", link, {64, kToLimit, kFollow}, FileRead::kDone, ""},
      {"a link, refused", link, {64, kStated, kRefuse}, FileRead::kOpenFailed, ""},
      {"a link, refused, read to its end",
       link,
       {64, kToLimit, kRefuse},
       FileRead::kOpenFailed,
       ""},
      {"one byte over the limit, stated",
       file,
       {11, kStated, kRefuse},
       FileRead::kReadFailed,
       "larger than 11 bytes"},
      {"one byte over the limit, read",
       file,
       {11, kToLimit, kFollow},
       FileRead::kReadFailed,
       "larger than 11 bytes"},
      // Opened without waiting for a writer, then refused as no regular file.
      {"a FIFO", fifo, {64, kToLimit, kFollow}, FileRead::kOpenFailed, "not a regular file"},
      {"a folder", folder, {64, kStated, kFollow}, FileRead::kOpenFailed, "not a regular file"},
      {"nothing there", scratch / "missing", {64, kStated, kFollow}, FileRead::kOpenFailed, ""},
      {"no name", "", {64, kStated, kFollow}, FileRead::kOpenFailed, "no file named"},
  };
  for (const Case& c : cases) {
    // Data starts non-empty so the test can show that a failure leaves it empty and a success
    // replaces it rather than adding to it.
    std::vector<std::uint8_t> data{1, 2, 3};
    std::string why;
    EXPECT_EQ(ReadWholeFile(c.path, c.rules, data, why), c.result) << c.what;
    if (c.result == FileRead::kDone) {
      EXPECT_EQ(data, Bytes("twelve bytes")) << c.what;
    } else {
      EXPECT_TRUE(data.empty()) << c.what;
      EXPECT_FALSE(why.empty()) << c.what;
      // A reason is compared only where the case gives one; otherwise it need only be non-empty.
      if (!c.why.empty()) {
        EXPECT_EQ(why, c.why) << c.what;
      }
    }
  }
}

TEST_F(WholeFileTest, TheShortFormsKeepTheirCallersRules) {
  // A program file of ours is never read through a link; a file the user names is.
  EXPECT_EQ(ReadWholeFile(file), Bytes("twelve bytes"));
  EXPECT_FALSE(ReadWholeFile(link));
  std::vector<std::uint8_t> data;
  std::string why;
  EXPECT_TRUE(ReadRegularFile(link, 12, data, why)) << why;
  EXPECT_EQ(data, Bytes("twelve bytes"));
}

TEST_F(WholeFileTest, AFolderListingNeverGoesThroughALink) {
  fixture::WriteText(folder + "/inside", "x");
  const std::string linkedFolder = scratch / "linked-folder";
  ASSERT_EQ(::symlink(folder.c_str(), linkedFolder.c_str()), 0);
  // A path with a trailing slash lists the folder's contents.
  const auto entries = ListFolder(folder + "/");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "inside");
  EXPECT_TRUE(entries[0].plainFile);
  // Listing through a link to a folder gives nothing, even though the real folder lists one entry.
  EXPECT_TRUE(ListFolder(linkedFolder).empty());
  // The scratch folder's own entries: links are neither folder nor file, sorted by name.
  std::vector<std::string> names;
  for (const ListedEntry& e : ListFolder(scratch / "")) {
    // Folders get "/", and entries that are neither folder nor plain file get "?". So both links
    // and the FIFO show "?", and the expected names are in sorted order.
    names.push_back(e.name + (e.folder ? "/" : "") + (e.plainFile ? "" : e.folder ? "" : "?"));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"fifo?", "file", "folder/", "link?", "linked-folder?"}));
}

}  // namespace
}  // namespace brevan::platform
