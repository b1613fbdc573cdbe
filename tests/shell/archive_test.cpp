/*
 * Tests how a name is looked up in the bsNN.dat archives and what is left of an index when parts
 * of it are damaged. ArchiveBuild makes the archive bytes, which are either written to a temporary
 * folder and searched through ArchiveSet, or patched in memory and given to ArchiveIndexLoad. The
 * disc tests pass ArchiveSet a function that returns the volumes to search, and the last test
 * parses a mount table into such volumes.
 */
#include "shell/archive.h"

#include <gtest/gtest.h>

#include "support/archive_writer.h"
#include "support/byte_builder.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// What a successful load hands out: the bytes and one zero.
std::vector<uint8_t> Loaded(std::string_view text) {
  std::vector<uint8_t> bytes = Bytes(text);
  bytes.push_back(0);
  return bytes;
}

// Used as the volume source where no disc is wanted, so that the result does not depend on what is
// mounted on the machine running the test.
std::vector<CdVolume> NoVolumes() {
  return {};
}

// The view is built from pointer and length because archive bytes contain zeros, at which a plain
// C string would end.
void Put(const TempGameFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  folder.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// With start.tns in two archives and on disk, the lower archive number wins, and the gaps at bs01
// and bs03 do not end the search. An entry of no bytes is still a successful load and gives just
// the added zero.
TEST(ArchiveTest, SearchOrderCaseAndEmptyEntries) {
  TempGameFolder folder;
  Put(folder, "bs02.dat", ArchiveBuild({{"start.tns", Bytes("from two")}, {"empty.wav", {}}}));
  Put(folder, "bs04.dat",
      ArchiveBuild({{"start.tns", Bytes("from four")}, {"Only4.TNG", Bytes("4")}}));
  folder.Write("start.tns", "plain");
  ArchiveSet archives(NoVolumes);
  std::vector<uint8_t> data;

  ASSERT_TRUE(archives.FileLoad("start.tns", data));
  EXPECT_EQ(data, Loaded("from two"));
  ASSERT_TRUE(archives.FileLoad("START.TNS", data));
  EXPECT_EQ(data, Loaded("from two"));
  ASSERT_TRUE(archives.FileLoad("only4.tng", data));
  EXPECT_EQ(data, Loaded("4"));
  ASSERT_TRUE(archives.FileLoad("empty.wav", data));
  EXPECT_EQ(data, std::vector<uint8_t>{0});
  EXPECT_FALSE(archives.FileLoad("plain.txt", data));
}

// FileLoad does not turn to the plain file by itself. GameFileRead does, and its data ends with
// the same added zero.
TEST(ArchiveTest, WithoutArchivesEveryLookupFailsAndThePlainFileIsRead) {
  TempGameFolder folder;
  folder.Write("default.ini", "WindowSize=800,600");
  std::vector<uint8_t> data;
  EXPECT_FALSE(ArchiveSet(NoVolumes).FileLoad("default.ini", data));

  FileReadResult plain = GameFileRead("default.ini");
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(plain.data, Loaded("WindowSize=800,600"));
  EXPECT_FALSE(GameFileRead("missing.ini").ok);
}

TEST(ArchiveTest, DoubleByteNamesFoldOnlySingleByteLetters) {
  // 0x83 0x61 and 0x83 0x41 are two different katakana: their second bytes are not letters.
  const std::string katakana_a = "\x83\x61.tng";
  const std::string katakana_b = "\x83\x41.tng";
  std::vector<ArchiveEntry> entries = {{0, 0, "Abc" + katakana_a}};
  EXPECT_NE(ArchiveEntryFind(entries, "aBC" + katakana_a), nullptr);
  EXPECT_NE(ArchiveEntryFind(entries, "ABC\x83\x61.TNG"), nullptr);
  // 0x61 and 0x41 are also the codes of "a" and "A", so a fold that went byte by byte would take
  // these two names as equal.
  EXPECT_EQ(ArchiveEntryFind(entries, "abc" + katakana_b), nullptr);
}

// Each case overwrites one 32-bit field. A record has the name's place at 0, the name's length at
// 4, the data's place at 8 and its size at 12; the header has the index's place at 16 and its size
// at 20. A bad record is dropped alone and b.txt stays, while a bad index header leaves no
// entries.
TEST(ArchiveTest, DamagedIndexes) {
  const std::vector<uint8_t> good =
      ArchiveBuild({{"a.txt", Bytes("first")}, {"b.txt", Bytes("second")}});
  const size_t record0 = ArchiveRecordOffset(good, 0);
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    std::vector<std::string> names_left;
  };
  // In the wrapping case, 0xFFFFFFFF plus one for the added zero is 0 in 32 bits, so a bounds
  // check made on that sum would let the record through.
  const std::vector<Case> cases = {
      {"data past the end", record0 + 8, uint32_t(good.size()), {"b.txt"}},
      {"size wraps with the zero byte", record0 + 12, 0xFFFFFFFF, {"b.txt"}},
      {"name past the end", record0, 0xFFFFFFF0, {"b.txt"}},
      {"name length zero", record0 + 4, 0, {"b.txt"}},
      {"name length huge", record0 + 4, 0x7FFFFFFF, {"b.txt"}},
      {"index past the end", 16, 0xFFFFFFF0, {}},
      {"index size past the end", 20, 0xFFFFFFEC, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    PutU32(bytes, c.offset, c.value);
    ArchiveMemorySource source(bytes);
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : ArchiveIndexLoad(source)) names.push_back(entry.name);
    EXPECT_EQ(names, c.names_left) << c.what;
  }
  // The index size takes bytes 20 to 23, so a file of 23 bytes lacks the last byte of its header.
  std::vector<uint8_t> header_only(good.begin(), good.begin() + 23);
  ArchiveMemorySource short_source(header_only);
  EXPECT_TRUE(ArchiveIndexLoad(short_source).empty());
}

// With the length set to 3, the byte after "abc" is the dot and not a zero, so the length alone
// has to end the name.
TEST(ArchiveTest, NameWithoutZeroByteIsCutAtItsLength) {
  std::vector<uint8_t> bytes = ArchiveBuild({{"abc.txt", Bytes("x")}});
  PutU32(bytes, ArchiveRecordOffset(bytes, 0) + 4, 3);
  ArchiveMemorySource source(bytes);
  std::vector<ArchiveEntry> entries = ArchiveIndexLoad(source);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "abc");
}

TEST(ArchiveTest, DamagedRecordFallsThroughToTheNextArchive) {
  TempGameFolder folder;
  std::vector<uint8_t> damaged = ArchiveBuild({{"a.txt", Bytes("bad")}});
  PutU32(damaged, ArchiveRecordOffset(damaged, 0) + 12, 0xFFFFFFFF);
  Put(folder, "bs01.dat", damaged);
  Put(folder, "bs02.dat", ArchiveBuild({{"a.txt", Bytes("good")}}));
  std::vector<uint8_t> data;
  ASSERT_TRUE(ArchiveSet(NoVolumes).FileLoad("a.txt", data));
  EXPECT_EQ(data, Loaded("good"));
}

// The archive lies in a subfolder, so only the volume's root leads to it. "gamedisc" has to be
// found inside "TheGameDisc 1" whatever the case, and the file itself has an upper-case name.
TEST(ArchiveTest, CdVolumeWhoseNameHoldsTheVolumeName) {
  TempGameFolder folder;
  Put(folder, "disc/BS03.DAT", ArchiveBuild({{"op.ogg", Bytes("music")}}));
  const std::string root = (folder.path() / "disc").string();
  ArchiveSet archives([root] {
    return std::vector<CdVolume>{{"OTHER", "/nonexistent"}, {"TheGameDisc 1", root}};
  });
  std::vector<uint8_t> data;
  EXPECT_FALSE(archives.FileLoad("op.ogg", data));  // no volume name configured
  // The lookup that failed above must not be remembered: the same ArchiveSet has to search again
  // once it has a volume name.
  archives.VolumeNameSet("gamedisc");
  ASSERT_TRUE(archives.FileLoad("op.ogg", data));
  EXPECT_EQ(data, Loaded("music"));
  ASSERT_TRUE(archives.FileLoad("OP.OGG", data));  // now from the index taken from the disc
  EXPECT_FALSE(archives.FileLoad("ed.ogg", data));
}

// The literals are split because a hex escape takes in all hex digits after it: written together,
// \x61abc would be a single escape.
TEST(ArchiveTest, VolumeNameSteppingOverDoubleByteCharacters) {
  EXPECT_TRUE(VolumeNameMatches("My Disc", "DISC"));
  EXPECT_TRUE(
      VolumeNameMatches("\x83\x61"
                        "abc",
                        "ABC"));
  // "a" is only the second byte of the double-byte character.
  EXPECT_FALSE(
      VolumeNameMatches("\x83\x61"
                        "xyz",
                        "a"));
  EXPECT_FALSE(VolumeNameMatches("Disc", "Discs"));
}

// The ext4 line is dropped. The mount table writes a space as the octal escape \040, which has to
// be undone in the root and in the name. The first disc has no label, so the last folder of its
// mount point becomes its name.
TEST(CdVolumesTest, OnlyDiscMountsWithLabelOrFolderName) {
  const char* mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sr0 /media/user/GAME\\040DISC iso9660 ro 0 0\n"
      "/dev/sr1 /mnt/cd udf ro 0 0\n";
  auto label_of = [](const std::string& device) -> std::string {
    return device == "/dev/sr1" ? "LABELLED" : "";
  };
  std::vector<CdVolume> volumes = CdVolumesParse(mounts, label_of);
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].display_name, "GAME DISC");
  EXPECT_EQ(volumes[0].root, "/media/user/GAME DISC");
  EXPECT_EQ(volumes[1].display_name, "LABELLED");
  EXPECT_EQ(volumes[1].root, "/mnt/cd");
}

}  // namespace
}  // namespace tarn
