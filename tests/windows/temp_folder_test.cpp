// The working folder's pieces on Windows, run under Wine: the temporary folder, whether a folder
// is ours, deleting a tree without following junctions, and the whole-file reads and writes.
#include "platform/temp_folder.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/delete_folder_tree.h"
#include "platform/plain_files.h"
#include "tests/windows/scratch_folder.h"
#include "tests/windows/unix_link.h"

namespace brevan::shell {
namespace {

using platform::ClaimOwnFolder;
using platform::CopyFileExclusive;
using platform::DeleteFolderTree;
using platform::IsOwnFolder;
using platform::ReadWholeFile;
using platform::UserTempFolder;
using platform::WriteWholeFile;

using testing::MakeUnixLink;
using testing::RunUnix;
using testing::UnixPath;

// A failed attribute query, whatever its cause, reads as absent; files and folders both count as
// present.
bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Binary mode keeps the text byte for byte with no newline translation, and any earlier content is
// cut away. A failed open is silently ignored.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text rather than failing the test.
std::string ReadText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Each char becomes one byte, with no terminator added.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The layout FSCTL_SET_REPARSE_POINT takes for a junction (a mount-point reparse point).
struct JunctionData {
  // The reparse tag that marks the folder as a junction.
  DWORD tag;
  // Counts the bytes after the first eight, the tag, this field and reserved: the four offset and
  // length words plus the used part of `path`.
  WORD dataLength;
  WORD reserved;
  // Stays zero, so the substitute name starts `path`; every offset and length here is in bytes,
  // measured from `path`.
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  // Holds the substitute name, a wide null, then the print name and its null; the nulls come from
  // the zero initialisation in MakeJunction.
  wchar_t path[512];
};

// Makes `link` a junction to the folder `target` (absolute). False where the system (or Wine)
// cannot.
bool MakeJunction(const std::string& link, const std::string& target) {
  // A junction begins as an empty folder that the reparse data below turns into a link; an
  // existing `link` makes this fail at once.
  if (!::CreateDirectoryA(link.c_str(), nullptr)) return false;
  // Backup semantics let a folder be opened as a handle, and opening the reparse point itself
  // keeps the handle on the new folder.
  const HANDLE handle =
      ::CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The substitute name takes the NT prefix; each char of `target` is widened to one wide char.
  const std::wstring substitute = L"\\??\\" + std::wstring(target.begin(), target.end());
  const std::wstring print(target.begin(), target.end());
  JunctionData data{};
  data.tag = IO_REPARSE_TAG_MOUNT_POINT;
  data.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data.printOffset = static_cast<WORD>(data.substituteLength + sizeof(wchar_t));
  data.printLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
  std::memcpy(data.path, substitute.c_str(), data.substituteLength);
  std::memcpy(reinterpret_cast<char*>(data.path) + data.printOffset, print.c_str(),
              data.printLength);
  // The example continues: 18 + 8 + 2 gives 28 path bytes, so dataLength is 36 and the call sends
  // 44 bytes.
  const WORD pathBytes = static_cast<WORD>(data.printOffset + data.printLength + sizeof(wchar_t));
  data.dataLength = static_cast<WORD>(8 + pathBytes);
  DWORD returned = 0;
  const bool made = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &data, 8 + data.dataLength,
                                      nullptr, 0, &returned, nullptr);
  ::CloseHandle(handle);
  // A failed call removes the empty folder, so no plain folder remains where the link was meant to
  // be.
  if (!made) ::RemoveDirectoryA(link.c_str());
  return made;
}

// Any reparse point counts, including the Unix links that Wine lists as reparse points.
bool IsJunction(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Each test gets a scratch folder holding `tree`, the folder to be deleted, and `outside`, whose
// keep.txt must survive every deletion or write that might reach through a link.
class WorkingFolderTest : public ::testing::Test {
 protected:
  testing::WindowsScratchFolder folder;
  // Members are initialised in declaration order, so `folder` exists before its path is read here.
  std::string scratch = folder.path();
  std::string tree;
  std::string outside;

  void SetUp() override {
    // An empty path means no scratch folder could be made, and every later step would work on the
    // wrong paths.
    ASSERT_FALSE(scratch.empty());
    tree = scratch + "\\tree";
    outside = scratch + "\\outside";
    ASSERT_TRUE(::CreateDirectoryA(tree.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr));
    WriteText(outside + "\\keep.txt", "keep");
  }
  // Unix links that Wine cannot remove safely go with the system's own rm, which never follows
  // them.
  void TearDown() override {
    // Cleanup falls back to rm only when DeleteFolderTree fails and the folder is still there.
    // RunUnix gives no end signal, so AwaitPath polls for up to five seconds until the folder is
    // gone.
    if (!DeleteFolderTree(scratch) && Exists(scratch) &&
        RunUnix("rm", {"-rf", UnixPath(scratch)})) {
      testing::AwaitPath(scratch, false);
    }
  }

  // A junction at `link` to the outside folder; false where none can be made.
  bool JunctionToOutside(const std::string& link) {
    // The attribute check means a call that reports success without leaving a reparse point counts
    // as no junction.
    return MakeJunction(link, outside) && IsJunction(link);
  }
};

TEST_F(WorkingFolderTest, TheTemporaryFolderIsAnExistingFolderWithATrailingSeparator) {
  const std::string temp = UserTempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  const DWORD attributes = ::GetFileAttributesA(temp.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(WorkingFolderTest, AFolderIsClaimedWhenMissingOrOursAndRefusedWhenItIsAFile) {
  // The path has a trailing separator, but IsOwnFolder also accepts the same folder without one.
  const std::string folder = scratch + "\\ZIDI\\";
  EXPECT_FALSE(IsOwnFolder(folder));
  EXPECT_TRUE(ClaimOwnFolder(folder));
  EXPECT_TRUE(IsOwnFolder(folder));
  EXPECT_TRUE(IsOwnFolder(scratch + "\\ZIDI"));
  // A second claim on a folder that is already ours succeeds again.
  EXPECT_TRUE(ClaimOwnFolder(folder));  // already there and ours

  WriteText(scratch + "\\file", "data");
  // A path through a file is refused, and the file's content is left untouched.
  EXPECT_FALSE(ClaimOwnFolder(scratch + "\\file\\"));
  EXPECT_FALSE(IsOwnFolder(scratch + "\\file"));
  EXPECT_EQ(ReadText(scratch + "\\file"), "data");
  // A missing parent folder makes the claim fail.
  EXPECT_FALSE(ClaimOwnFolder(scratch + "\\missing\\ZIDI\\"));
}

TEST_F(WorkingFolderTest, AFolderOwnedBySomebodyElseIsNotOurs) {
  const std::string folder = scratch + "\\foreign";
  // A folder just made by this process is ours, which the test must confirm before changing its
  // owner.
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(IsOwnFolder(folder));
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  ASSERT_TRUE(::CreateWellKnownSid(WinWorldSid, nullptr, sid, &size));
  // SetNamedSecurityInfoA takes a non-const name, hence the copy.
  std::string name = folder;
  if (::SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr,
                              nullptr, nullptr) != ERROR_SUCCESS) {
    GTEST_SKIP() << "the owner cannot be changed here";
  }
  // Wine accepts the change but keeps reporting the Unix owner of the folder.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                    nullptr, nullptr, nullptr, &descriptor),
            ERROR_SUCCESS);
  // Reading the owner back tells whether the change really held; only then does a failing
  // ownership check prove anything.
  const bool changed = ::EqualSid(owner, sid);
  ::LocalFree(descriptor);
  if (!changed) GTEST_SKIP() << "the owner set is not kept here";
  EXPECT_FALSE(IsOwnFolder(folder));
  EXPECT_FALSE(ClaimOwnFolder(folder));
}

// Read-only marks on files and on a nested folder must not stop the deletion. The path given has a
// trailing separator.
TEST_F(WorkingFolderTest, ANestedTreeWithReadOnlyFilesAndFoldersIsDeleted) {
  ASSERT_TRUE(::CreateDirectoryA((tree + "\\a").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((tree + "\\a\\b").c_str(), nullptr));
  WriteText(tree + "\\top.bin", "x");
  WriteText(tree + "\\a\\b\\deep.bin", "y");
  ::SetFileAttributesA((tree + "\\top.bin").c_str(), FILE_ATTRIBUTE_READONLY);
  ::SetFileAttributesA((tree + "\\a\\b\\deep.bin").c_str(), FILE_ATTRIBUTE_READONLY);
  ::SetFileAttributesA((tree + "\\a\\b").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFolderTree(tree + "\\"));
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(ReadText(outside + "\\keep.txt"), "keep");
}

TEST_F(WorkingFolderTest, AMissingFolderIsNothingToDoAndAFileIsRefused) {
  // A missing folder counts as already deleted and returns true.
  EXPECT_TRUE(DeleteFolderTree(scratch + "\\missing"));
  WriteText(scratch + "\\file", "data");
  EXPECT_FALSE(DeleteFolderTree(scratch + "\\file"));
  EXPECT_EQ(ReadText(scratch + "\\file"), "data");
}

TEST_F(WorkingFolderTest, AJunctionInsideIsRemovedWithoutTouchingWhatItLeadsTo) {
  // The junction sits inside the tree, so deleting the tree must remove the link without emptying
  // the folder it leads to.
  if (!JunctionToOutside(tree + "\\to-outside")) GTEST_SKIP() << "no junctions here";
  EXPECT_TRUE(DeleteFolderTree(tree));
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(ReadText(outside + "\\keep.txt"), "keep");
}

TEST_F(WorkingFolderTest, AJunctionIsNeitherOursNorDeletedAsAFolderNorWrittenThrough) {
  // Here the junction is the named folder itself, not something inside it.
  const std::string link = scratch + "\\ZIDI";
  if (!JunctionToOutside(link)) GTEST_SKIP() << "no junctions here";
  EXPECT_FALSE(IsOwnFolder(link));
  EXPECT_FALSE(ClaimOwnFolder(link + "\\"));
  EXPECT_FALSE(DeleteFolderTree(link));
  EXPECT_EQ(ReadText(outside + "\\keep.txt"), "keep");
  // The file behind a junction named as the target is neither written nor replaced.
  const std::string fileLink = scratch + "\\file-link";
  // This is an assertion, since a junction was made successfully just above.
  ASSERT_TRUE(JunctionToOutside(fileLink));
  EXPECT_FALSE(WriteWholeFile(fileLink, Bytes("new"), 0644));
  EXPECT_FALSE(CopyFileExclusive(outside + "\\keep.txt", fileLink, 0755));
  EXPECT_FALSE(ReadWholeFile(fileLink));
  EXPECT_EQ(ReadText(outside + "\\keep.txt"), "keep");
}

// Wine opens a Unix link's target even on a handle asked to open the link itself; only the folder
// listing shows a link to a folder as one, and a link to a file looks like a plain file. Nothing
// behind such a link may be deleted, claimed, read or written; the links themselves stay.
TEST_F(WorkingFolderTest, AUnixLinkAsWineShowsItIsNeverFollowed) {
  if (!MakeUnixLink(tree + "\\to-folder", outside) || !IsJunction(tree + "\\to-folder")) {
    GTEST_SKIP() << "not under Wine";
  }
  MakeUnixLink(tree + "\\to-file", outside + "\\keep.txt");
  ASSERT_TRUE(::CreateDirectoryA((tree + "\\own").c_str(), nullptr));
  WriteText(tree + "\\own\\own.bin", "x");
  // The result goes unchecked because the links stay, so the tree itself may remain; only its own
  // content must be gone.
  DeleteFolderTree(tree);
  EXPECT_FALSE(Exists(tree + "\\own"));
  EXPECT_EQ(ReadText(outside + "\\keep.txt"), "keep");

  EXPECT_FALSE(IsOwnFolder(tree + "\\to-folder"));
  EXPECT_FALSE(ClaimOwnFolder(tree + "\\to-folder\\"));
  EXPECT_FALSE(DeleteFolderTree(tree + "\\to-folder"));
  EXPECT_EQ(ReadText(outside + "\\keep.txt"), "keep");
  // A link on the way to a file is the user's own business: only the last component counts.
  EXPECT_EQ(ReadWholeFile(tree + "\\to-folder\\keep.txt"), Bytes("keep"));

  // This link is placed in scratch, outside the tree already deleted, so the file functions see it
  // directly.
  ASSERT_TRUE(MakeUnixLink(scratch + "\\to-file", outside + "\\keep.txt"));
  EXPECT_FALSE(ReadWholeFile(scratch + "\\to-file"));
  EXPECT_FALSE(WriteWholeFile(scratch + "\\to-file", Bytes("new"), 0644));
  EXPECT_FALSE(CopyFileExclusive(outside + "\\keep.txt", scratch + "\\to-file", 0755));
  EXPECT_EQ(ReadText(outside + "\\keep.txt"), "keep");
}

TEST_F(WorkingFolderTest, WholeFilesAreWrittenAndReadBackExactly) {
  const std::string path = scratch + "\\data.bin";
  WriteText(path, "a longer old content");
  // 3 << 20 gives 3145728 bytes, longer than the old content. Values wrap modulo 256; for example,
  // i = 40 gives 281, stored as 25.
  std::vector<std::uint8_t> data(3 << 20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  ASSERT_TRUE(WriteWholeFile(path, data, 0644));
  EXPECT_EQ(ReadWholeFile(path), data);
  // A shorter write replaces the whole file and leaves none of the old bytes behind.
  ASSERT_TRUE(WriteWholeFile(path, Bytes("short"), 0644));
  EXPECT_EQ(ReadText(path), "short");
  // Writing nothing gives an empty file, which reads back as an empty vector rather than a
  // failure.
  ASSERT_TRUE(WriteWholeFile(path, {}, 0644));
  EXPECT_EQ(ReadWholeFile(path), std::vector<std::uint8_t>{});

  EXPECT_FALSE(ReadWholeFile(scratch + "\\missing"));
  // `outside` is a folder, so reading it fails and writing to it is refused.
  EXPECT_FALSE(ReadWholeFile(outside));
  EXPECT_FALSE(WriteWholeFile(outside, Bytes("x"), 0644));
  // A missing parent folder is not created for the write.
  EXPECT_FALSE(WriteWholeFile(scratch + "\\missing\\x", Bytes("x"), 0644));
}

TEST_F(WorkingFolderTest, ACopyNeedsASourceAndNeverReplacesAnExistingTarget) {
  WriteText(scratch + "\\program.exe", "program");
  ASSERT_TRUE(CopyFileExclusive(scratch + "\\program.exe", tree + "\\program.exe", 0755));
  EXPECT_EQ(ReadText(tree + "\\program.exe"), "program");

  WriteText(scratch + "\\other.exe", "other");
  // An existing target is never replaced, and its content stays the same.
  EXPECT_FALSE(CopyFileExclusive(scratch + "\\other.exe", tree + "\\program.exe", 0755));
  EXPECT_EQ(ReadText(tree + "\\program.exe"), "program");

  EXPECT_FALSE(CopyFileExclusive(scratch + "\\missing.exe", tree + "\\new.exe", 0755));
  EXPECT_FALSE(Exists(tree + "\\new.exe"));
  // A folder as the source is refused, and no partial target is left behind.
  EXPECT_FALSE(CopyFileExclusive(outside, tree + "\\new.exe", 0755));
  EXPECT_FALSE(Exists(tree + "\\new.exe"));
}

}  // namespace
}  // namespace brevan::shell
