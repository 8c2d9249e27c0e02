/*
 * Tests the deletion of folder trees and the search for the program file that carries the version
 * record. DeleteFolderTree must remove read-only content, remove links without following them,
 * stop at a mount point, count a missing path as done and refuse a path that is itself a link or a
 * file; the outside folder with keep.txt shows whether anything beyond the tree was touched.
 * FindTaggedProgramFile and ProgramFileToCopy are given ELF images from BuildElf with
 * EncodeVersionInfo(kOwnVersion) in ".brevan_version" and answer with bare file names, empty when
 * nothing matches.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "deploy_fixture.h"
#include "elf_fixture.h"
#include "platform/delete_folder_tree.h"
#include "shell/find_tagged_program_file.h"
#include "shell/version_info.h"

namespace brevan::shell {
namespace {

using platform::DeleteFolderTree;

using testing::PathExists;

class DeleteFolderTreeTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  std::string tree = scratch / "tree";
  std::string outside = scratch / "outside";

  void SetUp() override {
    ::mkdir(tree.c_str(), 0700);
    ::mkdir(outside.c_str(), 0700);
    testing::WriteText(outside + "/keep.txt", "keep");
  }
};

// With a and a/b at 0500, a non-root caller cannot unlink their entries until the folder modes are
// raised, so success here needs each folder made writable before its content is removed.
TEST_F(DeleteFolderTreeTest, RemovesNestedTreeWithReadOnlyFilesAndFolders) {
  ::mkdir((tree + "/a").c_str(), 0700);
  ::mkdir((tree + "/a/b").c_str(), 0700);
  testing::WriteText(tree + "/top.bin", "x");
  testing::WriteText(tree + "/a/b/deep.bin", "y");
  ::chmod((tree + "/top.bin").c_str(), 0400);
  ::chmod((tree + "/a/b/deep.bin").c_str(), 0400);
  ::chmod((tree + "/a/b").c_str(), 0500);
  ::chmod((tree + "/a").c_str(), 0500);
  EXPECT_TRUE(DeleteFolderTree(tree));
  EXPECT_FALSE(PathExists(tree));
}

TEST_F(DeleteFolderTreeTest, PlantedLinksAreRemovedButNotFollowed) {
  ASSERT_EQ(::symlink(outside.c_str(), (tree + "/to-folder").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/keep.txt").c_str(), (tree + "/to-file").c_str()), 0);
  // A loop: a link inside the tree pointing back at the tree itself.
  ASSERT_EQ(::symlink(tree.c_str(), (tree + "/loop").c_str()), 0);
  // The call succeeds and keep.txt survives only if each of the three links is unlinked as an
  // entry; entering loop would lead back into the tree itself.
  EXPECT_TRUE(DeleteFolderTree(tree));
  EXPECT_FALSE(PathExists(tree));
  EXPECT_TRUE(PathExists(outside + "/keep.txt"));
}

// A folder of the same file system bind-mounted inside the tree shares its device number; its
// content is still somebody else's. Runs in a mount namespace of its own, so nothing is left
// mounted on the machine whatever happens; needs the right to make one (root).
TEST_F(DeleteFolderTreeTest, ABindMountInsideIsNotEntered) {
  ::mkdir((tree + "/mounted").c_str(), 0700);
  testing::WriteText(tree + "/ours.bin", "x");
  ::chmod(outside.c_str(), 0500);
  // The mount is made in a child, inside a mount namespace of its own, which goes away when the
  // child exits; exit code 77 means that setup failed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(outside.c_str(), (tree + "/mounted").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(77);
    }
    const bool gone = DeleteFolderTree(tree);
    ::_exit(gone ? 1 : 0);  // the tree cannot be gone: a mount point is still in it
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no right to make a mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(PathExists(outside + "/keep.txt"));
  struct stat st {};
  ASSERT_EQ(::stat(outside.c_str(), &st), 0);
  // outside was set to 0500 beforehand, so a delete that entered the mount and raised modes to
  // empty it would show here as a changed mode.
  EXPECT_EQ(st.st_mode & 0777, 0500u) << "the mounted folder's mode was changed";
  // Checked in the parent, where the bind mount does not exist; the child's removal of ours.bin is
  // still visible, since only its mount table was private.
  EXPECT_FALSE(PathExists(tree + "/ours.bin"));
  ::chmod(outside.c_str(), 0700);
}

TEST_F(DeleteFolderTreeTest, MissingFolderIsNothingToDo) {
  // A path that does not exist gives true.
  EXPECT_TRUE(DeleteFolderTree(scratch / "never-there"));
}

TEST_F(DeleteFolderTreeTest, RefusesAPathThatIsALinkOrAFile) {
  const std::string link = scratch / "link";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  EXPECT_FALSE(DeleteFolderTree(link));
  EXPECT_FALSE(DeleteFolderTree(link + "/"));  // a trailing slash would resolve the link
  EXPECT_TRUE(PathExists(outside + "/keep.txt"));
  // A regular file is no folder tree: the call gives false and the file stays.
  EXPECT_FALSE(DeleteFolderTree(outside + "/keep.txt"));
  EXPECT_TRUE(PathExists(outside + "/keep.txt"));
}

class FindTaggedProgramFileTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  std::string folder = scratch / "app";

  void SetUp() override { ::mkdir(folder.c_str(), 0700); }

  // Writes a 64-bit little-endian ELF image with the version record, the shape the search looks
  // for.
  void Tagged(const std::string& path) {
    testing::WriteFile(
        path, testing::BuildElf({true, false, ".brevan_version", EncodeVersionInfo(kOwnVersion)}));
  }
};

TEST_F(FindTaggedProgramFileTest, FindsTheTaggedFileWhateverItsName) {
  // readme.txt is plain text and other is an ELF without the extra section; only renamed-program
  // has the record, so the match rests on the record, not on the name.
  testing::WriteText(folder + "/readme.txt", "Brevan_Inside_D020");
  testing::WriteFile(folder + "/other", testing::BuildElf({}));
  Tagged(folder + "/renamed-program");
  EXPECT_EQ(FindTaggedProgramFile(folder), "renamed-program");
}

TEST_F(FindTaggedProgramFileTest, NothingTaggedGivesEmptyName) {
  testing::WriteText(folder + "/a", "a");
  EXPECT_EQ(FindTaggedProgramFile(folder), "");
  // A folder that does not exist also gives the empty name.
  EXPECT_EQ(FindTaggedProgramFile(scratch / "missing"), "");
}

TEST_F(FindTaggedProgramFileTest, LastMatchWinsAndKeepsOnlyTheBareName) {
  Tagged(folder + "/brevan-inside");
  ::mkdir((folder + "/zz-backup").c_str(), 0700);
  Tagged(folder + "/zz-backup/old-copy");
  // Searched after the program file, so the copy in the subfolder is what is found.
  EXPECT_EQ(FindTaggedProgramFile(folder), "old-copy");
}

// The tagged running file is chosen over zz-other, which the search alone would pick; stripped
// lacks the record, so the search decides; a folder that does not exist gives "".
TEST_F(FindTaggedProgramFileTest, ProgramFileToCopyPrefersTheRunningFileWhenTagged) {
  Tagged(folder + "/brevan-inside");
  Tagged(folder + "/zz-other");
  testing::WriteText(folder + "/stripped", "no record");
  EXPECT_EQ(ProgramFileToCopy(folder + "/brevan-inside"), "brevan-inside");
  EXPECT_EQ(ProgramFileToCopy(folder + "/stripped"), "zz-other");
  EXPECT_EQ(ProgramFileToCopy(scratch / "empty/stripped"), "");
}

// Links to a tagged file, to a folder holding one and back to the folder itself are all passed
// over, so the search gives "" and does not loop; a real tagged file is found afterwards.
TEST_F(FindTaggedProgramFileTest, LinksAreNotFollowed) {
  const std::string elsewhere = scratch / "elsewhere";
  ::mkdir(elsewhere.c_str(), 0700);
  Tagged(elsewhere + "/planted");
  ASSERT_EQ(::symlink(elsewhere.c_str(), (folder + "/dir-link").c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere + "/planted").c_str(), (folder + "/file-link").c_str()), 0);
  ASSERT_EQ(::symlink(folder.c_str(), (folder + "/loop").c_str()), 0);
  EXPECT_EQ(FindTaggedProgramFile(folder), "");
  Tagged(folder + "/brevan-inside");
  EXPECT_EQ(FindTaggedProgramFile(folder), "brevan-inside");
}

}  // namespace
}  // namespace brevan::shell
