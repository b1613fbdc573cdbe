/*
 * Tests how global flags, global strings, reader settings and font slots are kept in System.dat.
 * SystemDataBuild turns an environment and the process-wide font slots into bytes, SystemDataParse
 * checks such bytes, and SystemDataApply puts the parsed values back. SystemDataFileRead and
 * SystemDataFileWrite add the disk, with its backup and failure handling, and share a state in
 * which a read must come before a write has any effect. The last tests run the tarn binary on a
 * folder and parse the file it leaves.
 */
#include "savedata/system_data.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "graphics/text_font.h"
#include "platform/file_io.h"
#include "shell/byte_reader.h"
#include "shell/system_environment.h"
#include "support/byte_builder.h"
#include "support/message_box_capture.h"
#include "support/tarn_process.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// The sum of the parts: header 104, flags 10000 * 4, string index 10000 * 8, font block 4 + 10 *
// 76 = 764, and 1 zero byte for a protagonist name that is not set.
constexpr size_t kEmptyFileSize = 120869;
constexpr size_t kFontBlockAt = 104 + 40000 + 80000;

// The view borrows the bytes, so the vector must outlive its use.
std::string_view AsText(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A fresh environment and font slots for each test; the slots are process-wide.
class SystemDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemEnvironmentInitialize(env_, nullptr);
    // With this on, a failed write returns false without asking the user; the test of the message
    // box turns it off.
    env_.file_write_false_continue = 1;
    FontsReset();
    // The file state belongs to the process, so a read done by an earlier test would otherwise
    // still count in this one.
    SystemDataFileStateGet().read_done = 0;
    SystemDataFileStateGet().keep_unusable_file = false;
  }
  void TearDown() override { FontsReset(); }
  static void FontsReset() {
    for (int32_t slot = 0; slot < kTextFontSlotCount; ++slot) TextFontInit(*TextFontGet(slot));
  }
  SystemEnvironment env_;
};

TEST_F(SystemDataTest, GoldenLayout) {
  // A slot with height 0 is written as a record of zeros, which is checked below.
  TextFontGet(3)->record.height = 0;
  Bytes file = SystemDataBuild(env_, env_.play_time_start);
  ASSERT_EQ(file.size(), kEmptyFileSize);
  struct Field {
    size_t at;
    uint32_t value;
  };
  // Positions and sizes stand in pairs: the flags at 24 and 28, the fonts at 32 and 36, the
  // protagonist's name at 68 and 72, the string index at 80 and 84. The index starts at 104 +
  // 40000 = 40104 as long as no string is set.
  for (const Field& f : std::initializer_list<Field>{{16, 104},
                                                     {24, 104},
                                                     {28, 40000},
                                                     {32, kFontBlockAt},
                                                     {36, 764},
                                                     {68, kEmptyFileSize - 1},
                                                     {72, 1},
                                                     {80, 40104},
                                                     {84, 80000},
                                                     {kFontBlockAt, 76}}) {
    EXPECT_EQ(LittleEndianU32(file, f.at), f.value) << "at " << f.at;
  }
  // The block opens with a 4-byte record size, so slot 3 begins 4 + 3 * 76 = 232 bytes into it.
  const size_t slot3 = kFontBlockAt + 4 + 3 * 76;
  EXPECT_EQ(Bytes(file.begin() + slot3, file.begin() + slot3 + 76), Bytes(76, 0));
  EXPECT_EQ(LittleEndianU32(file, kFontBlockAt + 4), 24u);  // slot 0's height

  // Texts go between the flags and the index. "ab" with two zero bytes takes 4, so the text sits
  // at 40104, the index moves to 40108, and its first entry holds position 40104 and length 4.
  env_.GlobalString[0] = "ab";
  file = SystemDataBuild(env_, env_.play_time_start);
  ASSERT_EQ(file.size(), kEmptyFileSize + 4);
  EXPECT_EQ(LittleEndianU32(file, 80), 40108u);
  EXPECT_EQ(LittleEndianU32(file, 40108), 40104u);
  EXPECT_EQ(LittleEndianU32(file, 40112), 4u);
  EXPECT_EQ(AsText(Bytes(file.begin() + 40104, file.begin() + 40108)),
            std::string_view("ab\0\0", 4));
}

TEST_F(SystemDataTest, PlayTimeInUnsignedArithmetic) {
  env_.play_time_base = 3600;
  // The clock counts milliseconds: 90500 of them are 90 whole seconds, and 3600 + 90 = 3690. From
  // 0xFFFFF000 the clock passes zero after 4096 ms, yet the unsigned difference is still 90500.
  for (uint32_t start : {1000u, 0xFFFFF000u}) {  // the second wraps around the clock
    env_.play_time_start = start;
    const Bytes file = SystemDataBuild(env_, start + 90500);
    EXPECT_EQ(LittleEndianU32(file, 88), 3690u) << start;
  }
}

TEST_F(SystemDataTest, EverythingComesBack) {
  // The first and last index are used, so a block that is shifted or one entry short is noticed.
  env_.GlobalFlag[0] = 7;
  env_.GlobalFlag[9999] = -5;
  // An empty text is not the same as an unset one, and the file has to keep the two apart.
  env_.GlobalString[1] = "";
  env_.GlobalString[9999] = "\x8E\xE5\x90\x6C\x8C\xF6";
  env_.protagonist_name = "";
  env_.full_screen = 1;
  env_.text_speed = 37;
  env_.transition_mode = -1;
  env_.system_data_reserved = {11, -12};
  env_.select_first_current = 1;
  env_.mouse_select_first_current = 0;
  env_.default_key_in_sound_stop = 1;
  env_.configured_renderer = 1;
  env_.keep_display_mode_in_full_screen = 1;
  env_.wait_for_vertical_blank = 1;
  FontRecord record;
  record.faceName = "IPAGothic";
  record.height = -18;
  record.width = 9;
  record.escapement = 900;
  record.orientation = 450;
  record.weight = 700;
  record.italic = 1;
  record.underline = 1;
  record.strikeOut = 1;
  record.charSet = 128;
  record.outPrecision = 3;
  record.clipPrecision = 2;
  record.quality = 4;
  record.pitchAndFamily = 0x31;
  TextFontGet(9)->record = record;
  TextFontGet(9)->cellWidth = 20;
  TextFontGet(9)->lineHeight = 26;
  const Bytes file = SystemDataBuild(env_, env_.play_time_start);

  // The slots are process-wide and still hold the values just saved. Unless they are reset, the
  // font checks would pass without the load doing anything.
  FontsReset();
  SystemEnvironment read;
  SystemEnvironmentInitialize(read, nullptr);
  read.GlobalString[5] = "dropped";  // a string index replaces every text
  read.protagonist_name = "old";
  const std::optional<SystemData> data = SystemDataParse(file);
  ASSERT_TRUE(data);
  SystemDataApply(*data, read);
  EXPECT_EQ(read.GlobalFlag, env_.GlobalFlag);
  EXPECT_EQ(read.GlobalString, env_.GlobalString);
  EXPECT_EQ(read.protagonist_name, std::optional<std::string>(""));
  EXPECT_EQ(read.full_screen, 1);
  EXPECT_EQ(read.text_speed, 37);
  EXPECT_EQ(read.transition_mode, -1);
  EXPECT_EQ(read.system_data_reserved, env_.system_data_reserved);
  EXPECT_EQ(read.select_first_current, 1);
  EXPECT_EQ(read.mouse_select_first_current, 0);
  EXPECT_EQ(read.default_key_in_sound_stop, 1);
  EXPECT_EQ(read.configured_renderer, 1u);
  EXPECT_EQ(read.keep_display_mode_in_full_screen, 1);
  EXPECT_EQ(read.wait_for_vertical_blank, 1);
  // Comparing the stored form covers the fields of the record in one check.
  Bytes expected, stored;
  FontRecordAppend(expected, record);
  FontRecordAppend(stored, TextFontGet(9)->record);
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(TextFontGet(9)->cellWidth, 20);
  EXPECT_EQ(TextFontGet(9)->lineHeight, 26);
  // Building again from the loaded environment also covers values without a check of their own.
  // Each build is given its own start time as the present, so no play time is added to either.
  EXPECT_EQ(SystemDataBuild(read, read.play_time_start), file);
}

TEST_F(SystemDataTest, OlderFormsAreReadLeniently) {
  env_.play_time_base = 55;
  env_.configured_renderer = 1;
  env_.wait_for_vertical_blank = 1;
  env_.protagonist_name = "hero";
  Bytes file = SystemDataBuild(env_, env_.play_time_start);

  Bytes short_header = file;
  // The header now claims to end at 88, where the play time begins. That field and the later ones
  // must read as 0 although the bytes behind them still hold the values set above.
  PutU32(short_header, 16, 88);
  std::optional<SystemData> data = SystemDataParse(short_header);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->play_time, 0u);
  EXPECT_EQ(data->configured_renderer, 0u);
  EXPECT_EQ(data->keep_display_mode, 0);
  EXPECT_EQ(data->wait_for_vertical_blank, 0);

  // The older font block: ten bare records; slot 2's height is 0.
  Bytes old_fonts = file;
  // The old block is appended at the end and the header pointed at it. Its size of 600 is ten
  // records of 60 bytes, with no record size in front and no cell sizes.
  PutU32(old_fonts, 32, uint32_t(old_fonts.size()));
  PutU32(old_fonts, 36, 600);
  FontRecord record;
  record.height = 30;
  record.faceName = std::string(40, 'F');  // no zero byte: the name ends at byte 31
  for (int slot = 0; slot < 10; ++slot) {
    record.height = slot == 2 ? 0 : 30 + slot;
    FontRecordAppend(old_fonts, record);
  }
  PutU32(old_fonts, 72, 0);  // "主人公" stored with length 0 keeps the present text
  data = SystemDataParse(old_fonts);
  ASSERT_TRUE(data);
  // Set before the file is applied, to show what old records leave alone: slot 2 was stored with
  // height 0 and is skipped, and slot 5 takes its new height of 35 but keeps its cell width.
  TextFontGet(2)->record.height = 17;
  TextFontGet(5)->cellWidth = 99;
  SystemEnvironment read;
  SystemEnvironmentInitialize(read, nullptr);
  read.protagonist_name = "kept";
  SystemDataApply(*data, read);
  EXPECT_EQ(TextFontGet(5)->record.height, 35);
  EXPECT_EQ(TextFontGet(5)->record.faceName, std::string(31, 'F'));
  EXPECT_EQ(TextFontGet(5)->cellWidth, 99);
  EXPECT_EQ(TextFontGet(2)->record.height, 17);
  EXPECT_EQ(read.protagonist_name, std::optional<std::string>("kept"));
}

// Damage that makes the whole file invalid.
std::vector<std::pair<std::string, Bytes>> DamagedFiles(const Bytes& good) {
  auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + size); };
  auto patched = [&](size_t at, uint32_t value) {
    Bytes bytes = good;
    PutU32(bytes, at, value);
    return bytes;
  };
  const uint32_t text_at = LittleEndianU32(good, 40108);
  Bytes no_zero = good;
  // Both padding bytes are overwritten, because either one alone would still end the text.
  no_zero[text_at + 2] = 'x';
  no_zero[text_at + 3] = 'y';
  Bytes protagonist_no_zero = good;
  // The protagonist's name is the last thing in the file, so its zero byte is the final one.
  protagonist_no_zero.back() = 'z';
  // 103 is one byte short of the header, and 60000 falls inside the index, which runs from 40108
  // to 120108. The font positions add 4 because the text has pushed that block back; 40112 is the
  // length of string 0.
  return {
      {"cut at 0", cut(0)},
      {"cut at 16", cut(16)},
      {"cut at 103", cut(103)},
      {"cut in the index", cut(60000)},
      {"cut in the font block", cut(kFontBlockAt + 4 + 300)},
      {"header size 31", patched(16, 31)},
      {"flag block outside", patched(28, 0xFFFFFF00)},
      {"font record size 0", patched(kFontBlockAt + 4, 0)},
      {"font record size 67", patched(kFontBlockAt + 4, 67)},
      {"text outside", patched(40112, 0x10000000)},
      {"text without its zero byte", no_zero},
      {"protagonist without its zero byte", protagonist_no_zero},
  };
}

TEST_F(SystemDataTest, DamagedFileIsKeptAndTheBackupRead) {
  env_.GlobalString[0] = "ab";
  env_.GlobalFlag[3] = 42;
  const Bytes good = SystemDataBuild(env_, env_.play_time_start);
  // The two files differ in this flag, so its value tells where the data came from: 77 is the
  // backup, 42 would be the damaged file, and 0 means the flags were cleared.
  env_.GlobalFlag[3] = 77;
  const Bytes backup = SystemDataBuild(env_, env_.play_time_start);
  for (const auto& [what, damaged] : DamagedFiles(good)) {
    EXPECT_FALSE(SystemDataParse(damaged)) << what;
    for (bool with_backup : {false, true}) {
      TempGameFolder folder;
      folder.Write("System.dat", damaged);
      if (with_backup) folder.Write("System.dat.bak", backup);
      // Each round has to count as a first read, and the state outlives the temporary folder.
      SystemDataFileStateGet().read_done = 0;
      SystemEnvironment read;
      SystemEnvironmentInitialize(read, nullptr);
      read.file_write_false_continue = 1;
      read.GlobalFlag[3] = 1;
      EXPECT_EQ(SystemDataFileRead(read), with_backup) << what;
      EXPECT_EQ(read.GlobalFlag[3], with_backup ? 77 : 0) << what;
      // The write after the read settles the folder: the damaged bytes are found under
      // System.dat.bad, System.dat is valid again, and no backup is left.
      ASSERT_TRUE(SystemDataFileWrite(read)) << what;
      EXPECT_EQ(folder.Read("System.dat.bad"), AsText(damaged)) << what;
      EXPECT_TRUE(SystemDataParse(AsBytes(folder.Read("System.dat")))) << what;
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "System.dat.bak")) << what;
    }
  }
}

// Nothing has been read yet, so the environment does not hold the player's data and writing it
// would lose what is on disk. The call still returns true, as for a success. The time stamp shows
// that the file was not even rewritten.
TEST_F(SystemDataTest, WriteBeforeTheReadChangesNothing) {
  TempGameFolder folder;
  folder.Write("System.dat", "old");
  folder.Write("System.dat.bak", "older");
  const auto written = std::filesystem::last_write_time(folder.path() / "System.dat");
  EXPECT_TRUE(SystemDataFileWrite(env_));
  EXPECT_EQ(folder.Read("System.dat"), "old");
  EXPECT_EQ(folder.Read("System.dat.bak"), "older");
  EXPECT_EQ(std::filesystem::last_write_time(folder.path() / "System.dat"), written);
}

TEST_F(SystemDataTest, FilesInTheSaveFolderAndFailedWrites) {
  TempGameFolder folder;
  // Writing a file there makes the save folder exist before the game writes into it.
  folder.Write("save/keep", "");
  env_.save_folder = "save\\";
  env_.GlobalFlag[0] = 9;
  // A missing file returns false but still counts as the read, so the write below goes through.
  EXPECT_FALSE(SystemDataFileRead(env_));  // no file: the flags are cleared
  EXPECT_EQ(env_.GlobalFlag[0], 0);
  env_.GlobalFlag[0] = 4;
  ASSERT_TRUE(SystemDataFileWrite(env_));
  const std::string written = folder.Read("save/System.dat");
  EXPECT_EQ(written.size(), kEmptyFileSize);

  env_.GlobalFlag[0] = 5;
  // The failure comes before the new file takes the old one's name, so the old contents must
  // survive. The switch stays on until it is turned off again, and the later steps depend on that.
  FileWriteAtomicFailBeforeRename(true);
  EXPECT_FALSE(SystemDataFileWrite(env_));  // silent: FileWriteFalseContinue
  {
    // Cancel gives up on the write, so exactly one box is expected.
    MessageBoxCapture boxes("cancel");
    env_.file_write_false_continue = 0;
    EXPECT_FALSE(SystemDataFileWrite(env_));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
    EXPECT_EQ(boxes.Boxes()[0].buttons, "retrycancel");
  }
  FileWriteAtomicFailBeforeRename(false);
  EXPECT_EQ(folder.Read("save/System.dat"), written);

  SystemDataFileStateGet().read_done = 0;
  SystemEnvironment read;
  SystemEnvironmentInitialize(read, nullptr);
  read.save_folder = "save\\";
  EXPECT_TRUE(SystemDataFileRead(read));
  EXPECT_EQ(read.GlobalFlag[0], 4);
}

// The tarn binary on one folder, each run ending when its script ends.
class SystemDataRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(TARN_BINARY_DIR) / "examples/demo/system.tng",
                               folder_.path() / "system.tng");
  }
  std::vector<std::string> Env() const {
    // The listed answers stand in for a user at the message boxes, which a run reports on stderr.
    return {"MESA_SHADER_CACHE_DISABLE=true", "TARN_MESSAGEBOX=cancel,cancel,cancel,cancel"};
  }
  TempGameFolder folder_;
};

TEST_F(SystemDataRunTest, SecondRunSeesTheFirstRunsValues) {
  // The first run sets the reader's settings; the second only reads them back.
  folder_.Write("start.tns",
                "GlobalFlag[0] = GlobalFlag[0] + 1\n"
                "If (GlobalFlag[0] = 1) {\nTextSpeedSet(37)\nTransitionMode(0)\n}\n"
                "GlobalFlag[1] = TextSpeedGet()\nGlobalFlag[2] = TransitionModeGet()\n");
  // The first run counts flag 0 up to 1 and enters the If; the second makes it 2 and skips it. A
  // text speed of 37 in flag 1 can then only have come from the file.
  for (int run = 1; run <= 2; ++run) {
    TarnProcess tarn({folder_.path().string()}, Env());
    ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
    EXPECT_EQ(tarn.Stderr().find("messagebox"), std::string::npos) << tarn.Stderr();
  }
  const std::optional<SystemData> data = SystemDataParse(AsBytes(folder_.Read("System.dat")));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->global_flags[0], 2);
  EXPECT_EQ(data->global_flags[1], 37);
  EXPECT_EQ(data->global_flags[2], 0);
  EXPECT_EQ(data->text_speed, 37);
  // The script's mode 0 is kept as 1 in the file, so the two numbers are meant to differ.
  EXPECT_EQ(data->transition_mode, 1);
}

TEST_F(SystemDataRunTest, FullDiskAtTheEndKeepsTheOldFileAndSaysSo) {
  // The start-up write fits under the limit; the texts set by the script do not.
  std::string script;
  for (int i = 0; i < 10; ++i) {
    script += "GlobalString[" + std::to_string(i) + "] = \"" + std::string(2000, 'a') + "\"\n";
  }
  folder_.Write("start.tns", script);
  // The limit lies between the two sizes: an empty file has 120869 bytes, while ten texts of 2002
  // bytes with their zeros bring it to 140889.
  TarnProcess tarn({folder_.path().string()}, Env(), 130000);
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const std::optional<SystemData> data = SystemDataParse(AsBytes(folder_.Read("System.dat")));
  ASSERT_TRUE(data);
  // The old file is still there whole, without the script's texts, and the program ends with 0
  // despite the failed write.
  EXPECT_FALSE(data->global_strings[0]);
  // "ファイル"System.dat"に書き込み出来ません", answered Cancel.
  EXPECT_NE(tarn.Stderr().find("\t\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\"System.dat\""
                               "\xe3\x81\xab\xe6\x9b\xb8\xe3\x81\x8d\xe8\xbe\xbc\xe3\x81\xbf"
                               "\xe5\x87\xba\xe6\x9d\xa5\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93\t"
                               "retrycancel\tcancel"),
            std::string::npos)
      << tarn.Stderr();
}

// The game thread changes its texts until the end: the last write holds one whole state.
TEST_F(SystemDataRunTest, TextsChangingUntilTheEndAreWrittenWhole) {
  // The script never ends by itself. Its two texts differ in length and letters, so a mixture of
  // both states would match neither.
  folder_.Write("start.tns", "loop\nGlobalString[0] = \"short\"\nGlobalString[0] = \"" +
                                 std::string(500, 'b') + "\"\nScriptJump(loop)\n");
  TarnProcess tarn({folder_.path().string()}, Env());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits until the process holds this file, so that the signal does not arrive during start-up.
  // The deadline keeps a failed start from hanging the test.
  while (!tarn.HoldsFile("TarnSystemRunning") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The signal can arrive at any point of the loop; the program still has to write its data and
  // end with 0.
  kill(tarn.pid(), SIGTERM);
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const std::optional<SystemData> data = SystemDataParse(AsBytes(folder_.Read("System.dat")));
  ASSERT_TRUE(data);
  // A run stopped before its first instruction holds no text.
  const std::optional<std::string>& text = data->global_strings[0];
  EXPECT_TRUE(!text || *text == "short" || *text == std::string(500, 'b'));
}

}  // namespace
}  // namespace tarn
