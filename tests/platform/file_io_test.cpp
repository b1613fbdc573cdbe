/*
 * Runs whole-file reads and atomic writes against a temporary game folder and checks both the
 * error returned and what is left on disk. Game names go in with any case and with backslashes,
 * and the two refusal errors must stay distinct from ENOENT. The write tests follow a replacement
 * through success, a simulated failure before the rename and a rename that fails, since the old
 * contents must survive whole in both failures. Directory entries are counted to catch temporary
 * files left behind.
 */
#include "platform/file_io.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// The span borrows the text's storage, so the text must outlive the call that uses it.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Text(const FileReadResult& result) {
  return std::string(result.data.begin(), result.data.end());
}

// Counts direct entries only, folders and links included, so a stray temporary file raises the
// count by one.
size_t EntryCount(const std::filesystem::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(FileIoTest, ReadsGameFilesAndReportsErrno) {
  TempGameFolder folder;
  // The length of 5 is explicit because a plain literal would end at its zero byte; the read must
  // carry that byte through.
  folder.Write("Script/Start.tns", std::string("TNS\0x", 5));
  folder.Write("../outside.txt", "outside");
  const FileReadResult read = FileReadAll("script\\start.TNS");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(Text(read), std::string("TNS\0x", 5));

  EXPECT_EQ(FileReadAll("missing.tns").error, ENOENT);
  // A refused name says so, though the file is there.
  EXPECT_EQ(FileReadAll("..\\outside.txt").error, kFileNameRefusedError);
  EXPECT_EQ(FileErrorText(kFileNameRefusedError), "the name leaves the game folder");
  EXPECT_EQ(FileReadAll("script").error, EISDIR);
  EXPECT_FALSE(FileReadAll("script").ok);
  EXPECT_EQ(FileErrorText(ENOENT), "No such file or directory");
}

TEST(FileIoTest, LinksLeadingOutAreRefusedWithTheirOwnError) {
  TempGameFolder folder;
  folder.Write("../outside/secret.txt", "outside");
  const std::filesystem::path outside = folder.path().parent_path() / "outside";
  // One link is the file itself and the other a folder on the way to it, so both the last and an
  // earlier part of a name are covered.
  std::filesystem::create_symlink(outside / "secret.txt", folder.path() / "file.txt");
  std::filesystem::create_symlink(outside, folder.path() / "save");
  EXPECT_EQ(FileReadAll("file.txt").error, kFileLinkRefusedError);
  EXPECT_EQ(FileReadAll("save\\secret.txt").error, kFileLinkRefusedError);
  EXPECT_EQ(FileWriteAtomic("save\\new.dat", Bytes("x")), kFileLinkRefusedError);
  // The error alone would not prove that nothing was written through the link.
  EXPECT_FALSE(std::filesystem::exists(outside / "new.dat"));
  EXPECT_EQ(FileErrorText(kFileLinkRefusedError), "a link leads out of the game folder");
  // A missing file behind a link inside is still just missing.
  std::filesystem::create_directory(folder.path() / "real");
  std::filesystem::create_symlink("real", folder.path() / "inside");
  EXPECT_EQ(FileReadAll("inside\\missing.txt").error, ENOENT);
}

TEST(FileIoTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
  TempGameFolder folder;
  folder.Write("System.dat", "old contents");
  // The name differs in case from the file on disk, which must be replaced under its own spelling
  // rather than joined by a second file.
  ASSERT_EQ(FileWriteAtomic("system.DAT", Bytes("new")), 0);
  EXPECT_EQ(folder.Read("System.dat"), "new");
  ASSERT_EQ(FileWriteAtomic("save\\savedata.001", Bytes("")), ENOENT);  // no such folder
  ASSERT_EQ(FileWriteAtomic("savedata.001", Bytes("")), 0);
  EXPECT_EQ(folder.Read("savedata.001"), "");
  // These are System.dat and savedata.001: no temporary file remains, and the write that got
  // ENOENT did not create the save folder.
  EXPECT_EQ(EntryCount(folder.path()), 2u);
  EXPECT_EQ(FileWriteAtomic("..\\escape.dat", Bytes("x")), kFileNameRefusedError);
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.dat"));
}

TEST(FileIoTest, WriteInterruptedBeforeTheRenameLeavesTheOldFileWhole) {
  TempGameFolder folder;
  // Far longer than the 9 bytes of the new text, so a file cut short or overwritten in place could
  // not pass for the old one.
  const std::string old_contents(100000, 'o');
  ASSERT_EQ(FileWriteAtomic("Already.dat", Bytes(old_contents)), 0);
  FileWriteAtomicFailBeforeRename(true);
  EXPECT_EQ(FileWriteAtomic("Already.dat", Bytes("short new")), EIO);
  // Must be switched off before the write below, which has to succeed.
  FileWriteAtomicFailBeforeRename(false);
  EXPECT_EQ(Text(FileReadAll("Already.dat")), old_contents);
  // The next write after the "crash" goes through.
  ASSERT_EQ(FileWriteAtomic("Already.dat", Bytes("short new")), 0);
  EXPECT_EQ(Text(FileReadAll("Already.dat")), "short new");
}

TEST(FileIoTest, FailedRenameReportsErrnoAndCleansUp) {
  TempGameFolder folder;
  // The file inside makes System.dat a folder, and a rename cannot put a file in a folder's place,
  // hence EISDIR.
  folder.Write("System.dat/keep", "old");
  EXPECT_EQ(FileWriteAtomic("System.dat", Bytes("new")), EISDIR);
  EXPECT_EQ(folder.Read("System.dat/keep"), "old");
  // Only the System.dat folder is left, so the temporary file was removed although the rename
  // failed.
  EXPECT_EQ(EntryCount(folder.path()), 1u);
  EXPECT_EQ(FileWriteAtomicHostPath("no/such/folder/x", Bytes("new")), ENOENT);
}

// Larger than the reader's limit: refused before anything is read or allocated, also for a sparse
// file of 4 GiB.
TEST(FileIoTest, ReadsPastTheLimitAreRefusedBeforeTheyHappen) {
  TempGameFolder folder;
  folder.Write("small.bin", "12345");
  // The limit is inclusive: 5 bytes pass a limit of 5 and fail one of 4.
  EXPECT_TRUE(FileReadAll("small.bin", 5).ok);
  EXPECT_EQ(FileReadAll("small.bin", 4).error, EFBIG);
  {
    std::ofstream huge(folder.path() / "huge.tns", std::ios::binary);
    // One byte written at offset 2^32 - 1 gives a size of exactly 4 GiB without writing the rest.
    // The 1 is widened first because shifting a 32-bit int by 32 is undefined.
    huge.seekp((std::streamoff{1} << 32) - 1);
    huge.put('x');
  }
  const FileReadResult read = FileReadAll("huge.tns");
  EXPECT_EQ(read.error, EFBIG);
  EXPECT_TRUE(read.data.empty());
}

// What an atomic write left when its process died goes at the next start; nothing else does.
TEST(FileIoTest, LeftoversOfInterruptedWritesAreRemoved) {
  TempGameFolder folder;
  // Only the first two names end in .tmp-number-number. The others have a letter for a number,
  // lack the second number, go on after it or have no such ending.
  for (const char* name : {"Already.dat.tmp-4242-0", "System.dat.tmp-1-17", "keep.tmp-x-1",
                           "keep.tmp-12", "keep.tmp-1-2.txt", "Already.dat"}) {
    folder.Write(name, "x");
  }
  // The link's name fits the pattern, yet it must stay because it is not a regular file.
  std::filesystem::create_symlink("Already.dat", folder.path() / "link.tmp-1-2");
  EXPECT_EQ(FileWriteLeftoversRemove("."), 2);
  // Six files and one link make seven entries, and the two removals leave five.
  EXPECT_EQ(EntryCount(folder.path()), 5u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "System.dat.tmp-1-17"));
}

}  // namespace
}  // namespace tarn
