/*
 * Pins down the byte layout of the read-marks file and how a load treats odd or broken input.
 * GoldenFile spells out the expected bytes by hand and FillGolden builds the same content through
 * the store, so serializing and loading can each be compared with a fixed result. The damage tests
 * patch single words of the golden bytes. The fixture tests then go through real files, where a
 * store reads first, changes its blocks in memory and writes the whole file again.
 */
#include "savedata/read_text_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "support/byte_builder.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

void PushText(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// The file of a store holding "start.tns" (3 marks) and ".SELECT:1" (2 marks), byte by byte.
Bytes GoldenFile() {
  Bytes bytes;
  // The explicit length keeps the zero byte inside the magic, which a plain C string would lose.
  // Together with the two words after it, the header takes 12 + 4 + 4 = 20 bytes.
  PushText(bytes, std::string_view("TNALREADY01\0", 12));
  AppendU32(bytes, 2);   // entries
  // The index follows the names and marks: 20 + 11 + 3 + 11 + 2 = 47.
  AppendU32(bytes, 47);  // index offset
  // Names are stored with two zero bytes, so nine characters take 11.
  PushText(bytes, std::string_view("start.tns\0\0", 11));
  PushText(bytes, std::string_view("\x01\x00\x01", 3));
  PushText(bytes, std::string_view(".SELECT:1\0\0", 11));
  PushText(bytes, std::string_view("\x00\x01", 2));
  // Each index entry has four words: name offset, name size, data size and data offset. The first
  // name is at 20 and its 3 marks at 31. The second name is at 34 and its 2 marks at 45. The tests
  // below patch these words at 47 + 0, 4, 8 or 12, and 16 further on for the second entry.
  for (uint32_t value : {20u, 11u, 3u, 31u, 34u, 11u, 2u, 45u}) AppendU32(bytes, value);
  return bytes;
}

void FillGolden(ReadTextStore& store) {
  // The pointer leads into the store's own block, so writing through it changes what is saved. The
  // marks left alone must read as 0.
  uint8_t* marks = ReadTextStoreBlockGet(store, "start.tns", 3);
  marks[0] = 1;
  marks[2] = 1;
  ReadTextStoreBlockGet(store, ".SELECT:1", 2)[1] = 1;
  ReadTextStoreBlockGet(store, "never.tns", 0);  // a block of size 0 never reaches the file
}

std::string_view AsText(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(ReadTextStoreTest, GoldenBytesAndRoundTrip) {
  ReadTextStore store;
  FillGolden(store);
  EXPECT_EQ(ReadTextStoreSerialize(store), GoldenFile());

  ReadTextStore loaded;
  EXPECT_EQ(ReadTextStoreLoad(loaded, GoldenFile()), AlreadyDataParse::Loaded);
  EXPECT_EQ(ReadTextStoreBlockCount(loaded), 2u);
  // Asking in another case must find the loaded block. A new block would hold zeros and also fail
  // the comparison.
  EXPECT_EQ(0, std::memcmp(ReadTextStoreBlockGet(loaded, "START.TNS", 3), "\x01\x00\x01", 3));
  EXPECT_EQ(0, std::memcmp(ReadTextStoreBlockGet(loaded, ".select:1", 2), "\x00\x01", 2));
}

TEST(ReadTextStoreTest, BlocksAreNamedWithoutCaseAndSized) {
  ReadTextStore store;
  uint8_t* first = ReadTextStoreBlockGet(store, "Scene01.tns", 120);
  first[5] = 1;
  EXPECT_EQ(ReadTextStoreBlockGet(store, "SCENE01.TNS", 120), first);
  // Size is part of a block's identity: the same name with 121 marks gets a second block, filled
  // with zeros, and the mark in the first one stays.
  uint8_t* other_size = ReadTextStoreBlockGet(store, "scene01.tns", 121);
  ASSERT_NE(other_size, first);
  EXPECT_EQ(other_size[5], 0);

  ReadTextStore loaded;
  ASSERT_EQ(ReadTextStoreLoad(loaded, ReadTextStoreSerialize(store)), AlreadyDataParse::Loaded);
  // Both blocks survive the file although their names differ only in case, since each is stored
  // with its size.
  EXPECT_EQ(ReadTextStoreBlockCount(loaded), 2u);
  EXPECT_EQ(ReadTextStoreBlockGet(loaded, "scene01.tns", 120)[5], 1);
}

TEST(ReadTextStoreTest, EntriesPassedOverAndRepeated) {
  Bytes file = GoldenFile();
  // Second entry: the same name and size as the first, so its bytes land in the same block.
  Bytes same = file;
  // The second entry starts at 47 + 16 = 63. With name offset 20, size 3 and data offset 33 it
  // reads bytes 33 to 35 into the block that the first entry has just filled, so the later entry
  // wins.
  PutU32(same, 47 + 16, 20);
  PutU32(same, 47 + 16 + 8, 3);
  PutU32(same, 47 + 16 + 12, 33);  // the last mark of the first block, then ".S"
  ReadTextStore repeated;
  EXPECT_EQ(ReadTextStoreLoad(repeated, same), AlreadyDataParse::Loaded);
  EXPECT_EQ(ReadTextStoreBlockCount(repeated), 1u);
  EXPECT_EQ(0, std::memcmp(ReadTextStoreBlockGet(repeated, "start.tns", 3), "\x01.S", 3));

  // A zero in either field makes the load skip that entry quietly. The result is still Loaded, and
  // the other entry is kept.
  for (size_t field : {size_t(0), size_t(8)}) {  // name offset 0, data size 0
    Bytes passed = file;
    PutU32(passed, 47 + field, 0);
    ReadTextStore store;
    EXPECT_EQ(ReadTextStoreLoad(store, passed), AlreadyDataParse::Loaded);
    EXPECT_EQ(ReadTextStoreBlockCount(store), 1u);
  }

  Bytes empty;
  PushText(empty, std::string_view("TNALREADY01\0", 12));
  AppendU32(empty, 0);
  // An index offset equal to the file's length is accepted when there are no entries to read.
  AppendU32(empty, 20);
  ReadTextStore store;
  EXPECT_EQ(ReadTextStoreLoad(store, empty), AlreadyDataParse::Loaded);
  EXPECT_EQ(ReadTextStoreBlockCount(store), 0u);
}

TEST(ReadTextStoreTest, DamagedAndTruncatedFiles) {
  const Bytes good = GoldenFile();
  struct Case {
    const char* what;
    Bytes file;
    AlreadyDataParse result;
    size_t blocks;
  };
  // Works on a fresh copy, so each row carries a single piece of damage.
  auto patched = [&](size_t offset, uint32_t value) {
    Bytes bytes = good;
    PutU32(bytes, offset, value);
    return bytes;
  };
  Bytes wrong_magic = good;
  wrong_magic[2] = 'X';
  Bytes no_zero_in_name = good;
  // The first name now starts at the old end of the file, where the three bytes appended next run
  // out without a zero byte.
  PutU32(no_zero_in_name, 47, uint32_t(good.size()));
  PushText(no_zero_in_name, "abc");
  // Damage does not throw away what can still be read. Cut at 47 + 20 bytes, the index holds one
  // whole entry of 16, so one block remains. The huge values also test the range checks: a data
  // offset of 31 plus a size of 0xFFFFFFFF would wrap to 30 in 32 bits and seem to fit.
  const std::vector<Case> cases = {
      {"shorter than the header", Bytes(good.begin(), good.begin() + 19), AlreadyDataParse::Invalid,
       0},
      {"wrong magic", wrong_magic, AlreadyDataParse::Invalid, 0},
      {"no entries", patched(12, 0), AlreadyDataParse::Loaded, 0},
      {"index cut off", Bytes(good.begin(), good.begin() + 47 + 20), AlreadyDataParse::Damaged, 1},
      {"more entries than the index holds", patched(12, 0x7FFFFFFF), AlreadyDataParse::Damaged, 2},
      {"data past the end", patched(47 + 12, 0xFFFFFFF0), AlreadyDataParse::Damaged, 1},
      {"data size past the end", patched(47 + 8, 0xFFFFFFFF), AlreadyDataParse::Damaged, 1},
      {"name past the end", patched(47, 5000), AlreadyDataParse::Damaged, 1},
      {"name without its zero byte", no_zero_in_name, AlreadyDataParse::Damaged, 1},
      {"index past the end", patched(16, 0xFFFFFFF0), AlreadyDataParse::Damaged, 0},
  };
  for (const Case& c : cases) {
    ReadTextStore store;
    EXPECT_EQ(ReadTextStoreLoad(store, c.file), c.result) << c.what;
    EXPECT_EQ(ReadTextStoreBlockCount(store), c.blocks) << c.what;
  }
  // The header that an interrupted write of the old engine left behind.
  Bytes placeholder = good;
  // A count of zero alone loads as an empty store, as the "no entries" row shows. With the index
  // offset also 0, which points into the header, the file is Invalid.
  PutU32(placeholder, 12, 0);
  PutU32(placeholder, 16, 0);
  ReadTextStore store;
  EXPECT_EQ(ReadTextStoreLoad(store, placeholder), AlreadyDataParse::Invalid);
}

class AlreadyDataFileTest : public ::testing::Test {
 protected:
  // With this set, a failed write returns false straight away instead of being retried and then
  // asking the user.
  void SetUp() override { store_.file_write_false_continue = 1; }
  TempGameFolder folder_;
  ReadTextStore store_;
};

TEST_F(AlreadyDataFileTest, WriteThenReadInTheSaveFolder) {
  // Writing any file there creates the save folder that the store is about to use.
  folder_.Write("save/keep", "");
  store_.save_folder = "save\\";
  EXPECT_FALSE(ReadTextStoreRead(store_));  // no file yet
  EXPECT_TRUE(ReadTextStoreWrite(store_));  // empty: nothing written
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "save/Already.dat"));

  FillGolden(store_);
  ASSERT_TRUE(ReadTextStoreWrite(store_));
  EXPECT_EQ(folder_.Read("save/Already.dat"), AsText(GoldenFile()));

  ReadTextStore next;
  next.save_folder = "save\\";
  ASSERT_TRUE(ReadTextStoreRead(next));
  EXPECT_EQ(ReadTextStoreBlockCount(next), 2u);
  // The extra block shows that the next read leaves memory alone: the count becomes 3 instead of
  // falling back to the file's 2.
  ReadTextStoreBlockGet(next, "more.tns", 1);
  EXPECT_TRUE(ReadTextStoreRead(next));  // a store with blocks is not read again
  EXPECT_EQ(ReadTextStoreBlockCount(next), 3u);
}

TEST_F(AlreadyDataFileTest, EmptyStoreLeavesTheFileAlone) {
  folder_.Write("Already.dat", "not ours");
  ReadTextStore empty;
  EXPECT_TRUE(ReadTextStoreWrite(empty));
  EXPECT_EQ(folder_.Read("Already.dat"), "not ours");
}

TEST_F(AlreadyDataFileTest, UnusableFileIsKeptBeforeTheFirstWrite) {
  Bytes damaged = GoldenFile();
  PutU32(damaged, 47 + 12, 0xFFFFFFF0);  // the first entry's data lies outside
  // The two contents stand for the two kinds of bad result: "garbage" is Invalid as a whole, while
  // the patched golden file is Damaged and still yields one block.
  for (const std::string& content : {std::string("garbage"), std::string(AsText(damaged))}) {
    TempGameFolder folder;
    folder.Write("Already.dat", content);
    ReadTextStore store;
    store.file_write_false_continue = 1;
    ReadTextStoreRead(store);
    ReadTextStoreBlockGet(store, "new.tns", 2)[0] = 1;
    ASSERT_TRUE(ReadTextStoreWrite(store));
    EXPECT_EQ(folder.Read("Already.dat.bad"), content);
    // Only the first write sets the old file aside.
    ASSERT_TRUE(ReadTextStoreWrite(store));
    // By now Already.dat holds the new store, so setting it aside again would have replaced the
    // kept content.
    EXPECT_EQ(folder.Read("Already.dat.bad"), content);
    ReadTextStore reread;
    ASSERT_TRUE(ReadTextStoreRead(reread));
    EXPECT_EQ(ReadTextStoreBlockGet(reread, "new.tns", 2)[0], 1);
  }
}

TEST_F(AlreadyDataFileTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old_file(AsText(GoldenFile()));
  folder_.Write("Already.dat", old_file);
  ASSERT_TRUE(ReadTextStoreRead(store_));
  ReadTextStoreBlockGet(store_, "new.tns", 4);
  // Makes the atomic write stop after its temporary file and before the rename, so the old file
  // must remain as it was in both write modes.
  FileWriteAtomicFailBeforeRename(true);
  EXPECT_FALSE(ReadTextStoreWrite(store_));
  store_.file_write_false_continue = 0;  // ten tries, then the box (answered Cancel)
  EXPECT_FALSE(ReadTextStoreWrite(store_));
  FileWriteAtomicFailBeforeRename(false);
  EXPECT_EQ(folder_.Read("Already.dat"), old_file);
  // The failed attempts did not drop the new block from memory, so once the rename works again the
  // same store can be written.
  EXPECT_TRUE(ReadTextStoreWrite(store_));
  EXPECT_NE(folder_.Read("Already.dat"), old_file);
}

}  // namespace
}  // namespace tarn
