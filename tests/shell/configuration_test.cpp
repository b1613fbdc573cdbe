/*
 * Feeds settings text to ConfigurationApply and checks where the values end up, including words
 * that are malformed, out of range, repeated or too long. Most tests are tables run by RunCases,
 * which makes a new environment for each text so that no case sees another's values. The volume
 * name and the sound volume type live outside the environment and persist from one call to the
 * next. The folder tests queue answers to message boxes, and one of them loads the settings from
 * an archive together with the cursors they name.
 */
#include "shell/configuration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "platform/cp932.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "shell/archive.h"
#include "sound/sound_system.h"
#include "support/archive_writer.h"
#include "support/cursor_file_builder.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Supplies the defaults that the tables rely on, such as the 640 by 480 window that remains when a
// WindowSize line is refused.
std::unique_ptr<SystemEnvironment> Fresh() {
  auto environment = std::make_unique<SystemEnvironment>();
  SystemEnvironmentInitialize(*environment, nullptr);
  return environment;
}

std::unique_ptr<SystemEnvironment> Applied(std::string_view text) {
  auto environment = Fresh();
  ConfigurationApply(*environment, text);
  return environment;
}

using Check = std::function<bool(const SystemEnvironment&)>;

struct Case {
  std::string text;
  Check check;
};

// The checks only return true or false, so the text of the case is added to the message to show
// which one failed.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto environment = Applied(c.text);
    EXPECT_TRUE(c.check(*environment)) << c.text;
  }
}

// The sizes are captured by value because the returned check runs after this call has ended.
Check WindowIs(int32_t width, int32_t height) {
  return [=](const SystemEnvironment& e) {
    return e.window_width == width && e.window_height == height;
  };
}

// Commas, spaces and tabs all separate values, and a lone carriage return ends a line just as a
// newline does. The word must match exactly, so another case or a space inside it leaves the
// default size. When a word is repeated, the last line wins.
TEST(ConfigurationTest, LinesWordsAndComments) {
  RunCases({
      {"WindowSize = 800, 600 // a comment", WindowIs(800, 600)},
      {"WindowSize=800 600", WindowIs(800, 600)},
      {"WindowSize\t=\t800\t600\r\n", WindowIs(800, 600)},
      {"Window Size = 800,600", WindowIs(640, 480)},
      {"windowsize=800,600", WindowIs(640, 480)},
      {"// WindowSize=800,600", WindowIs(640, 480)},
      {"WindowSize=800,600//", WindowIs(800, 600)},
      {"\r\n\r\nTransitionWaitType=3\rWindowSize=1,2\n\n", WindowIs(1, 2)},
      {"WindowSize=1024,768\nWindowSize=320,240", WindowIs(320, 240)},
      {"=800,600", WindowIs(640, 480)},
  });
}

// Both sides must lie between 1 and 16384, and one bad or absent side leaves both at their
// defaults. The last text holds a number too large for 32 bits, which must not be cut down to an
// accepted size.
TEST(ConfigurationTest, BadWindowSizesAreIgnored) {
  RunCases({
      {"WindowSize=800", WindowIs(640, 480)},
      {"WindowSize=0,600", WindowIs(640, 480)},
      {"WindowSize=800,-1", WindowIs(640, 480)},
      {"WindowSize=16385,600", WindowIs(640, 480)},
      {"WindowSize=16384,16384", WindowIs(16384, 16384)},
      {"WindowSize=0x7FFFFFFFFF,600", WindowIs(640, 480)},
  });
}

// Numbers follow the C prefixes, so 0x20 is 32 and 010 is 8. Reading stops at the first character
// that does not fit: 12px is 12 and px is 0. A number word without a value keeps the earlier 5,
// whereas a flag word without a value becomes 0, and a flag given as 7 is stored as 1.
TEST(ConfigurationTest, NumbersFlagsAndLists) {
  using E = const SystemEnvironment&;
  // An icon position with only one number is ignored as a whole, so x stays 0. Two different words
  // set select_point_save. A word with DebugMode_ in front is not taken for the word after the
  // prefix. The sprite list is given 18 numbers and keeps 16.
  RunCases({
      {"TransitionWaitType=0x20", [](E e) { return e.transition_wait_type == 32; }},
      {"TransitionWaitType=010", [](E e) { return e.transition_wait_type == 8; }},
      {"TransitionWaitType=-7", [](E e) { return e.transition_wait_type == -7; }},
      {"TransitionWaitType=12px", [](E e) { return e.transition_wait_type == 12; }},
      {"TransitionWaitType=px", [](E e) { return e.transition_wait_type == 0; }},
      {"TransitionWaitType=5\nTransitionWaitType", [](E e) { return e.transition_wait_type == 5; }},
      {"SaveDataIndexCommentStartLength=14", [](E e) { return e.comment_start_length == 14; }},
      {"HistoryRowsMargin=4", [](E e) { return e.history_rows_margin == 4; }},
      {"HistoryLineMargin=5", [](E e) { return e.history_line_margin == 5; }},
      {"HistorySoundIconPositionType=3",
       [](E e) { return e.history_voice_icon_position_type == 3; }},
      {"HistorySoundIconPositionSet=10,20",
       [](E e) { return e.history_voice_icon_x == 10 && e.history_voice_icon_y == 20; }},
      {"HistorySoundIconPositionSet=10", [](E e) { return e.history_voice_icon_x == 0; }},
      {"FontShadowThickSize=4", [](E e) { return e.font_shadow_thickness == 4; }},
      {"FontBorderThickSize=0", [](E e) { return e.font_border_thickness == 0; }},
      {"SkipDrawSmooth=1", [](E e) { return e.skip_draw_smooth == 1; }},
      {"SkipDrawSmooth=7", [](E e) { return e.skip_draw_smooth == 1; }},
      {"SkipDrawSmooth=1\nSkipDrawSmooth", [](E e) { return e.skip_draw_smooth == 0; }},
      {"SkipDrawSmooth=0x0", [](E e) { return e.skip_draw_smooth == 0; }},
      {"SaveDataIntoHistoryData", [](E e) { return e.history_in_save_files == 0; }},
      {"SelectPointSaveDataEnable=1", [](E e) { return e.select_point_save == 1; }},
      {"SaveDataIntoSelectPointData=1", [](E e) { return e.select_point_save == 1; }},
      {"FileWriteFalseContinue=1", [](E e) { return e.file_write_false_continue == 1; }},
      {"HistoryStringVisibleCompleteOnly=1",
       [](E e) { return e.history_complete_pages_only == 1; }},
      {"PopmenuDisableHistoryMode=1", [](E e) { return e.popup_menu_without_history_mode == 1; }},
      {"PopmenuDisableViewMode=1", [](E e) { return e.popup_menu_without_view_mode == 1; }},
      {"SelectIDAutoSet=1", [](E e) { return e.select_id_auto_set == 1; }},
      {"SaveDataIntoKeyWaitIconNumber=1", [](E e) { return e.key_wait_icon_in_save_files == 1; }},
      {"SaveDataIntoMouseCursor=1", [](E e) { return e.mouse_cursor_in_save_files == 1; }},
      {"SaveDataWithoutScriptData=1", [](E e) { return e.save_files_without_script_data == 1; }},
      {"DebugMode_SaveDataWithoutScriptData=1",
       [](E e) { return e.save_files_without_script_data == 0; }},
      {"SaveDataWithoutGraphicLayer=1,2\nSaveDataWithoutGraphicLayer=3 4 5",
       [](E e) {
         // A list word that appears again adds to the list instead of replacing it, and the two
         // lines may use different separators.
         return e.layers_without_layer_record == std::vector<int32_t>{1, 2, 3, 4, 5};
       }},
      {"SaveDataWithoutGraphicTransmittance=7",
       [](E e) { return e.layers_without_transmittance == std::vector<int32_t>{7}; }},
      {"SaveDataWithoutGraphicFile=8,9",
       [](E e) {
         return e.layers_without_file == std::vector<int32_t>{8, 9};
       }},
      {"SpriteWithoutGraphicAttribute=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18",
       [](E e) { return e.sprites_without_graphic_attribute.size() == 16; }},
      {"LineHeadManageCharacter=\x81\x41\x81\x42",
       [](E e) { return e.line_head_characters == "\x81\x41\x81\x42"; }},
      {"LineHeadManageCharacter",
       [](E e) { return e.line_head_characters == kLineHeadCharactersDefault; }},
      // "\x81/" is one double-byte character, so no comment starts inside it.
      {"LineHeadManageCharacter=\x81//", [](E e) { return e.line_head_characters == "\x81//"; }},
  });
}

// The returned environments are ignored because these values are held for the whole process. For
// the same reason the test ends each setting on the empty name and on 0, so that GAMEDISC and 1 do
// not carry over into later tests.
TEST(ConfigurationTest, SettingsHeldOutsideTheEnvironment) {
  Applied("FileSearchVolumeName = GAMEDISC");
  EXPECT_EQ(ArchiveSetGet().VolumeName(), "GAMEDISC");
  Applied("FileSearchVolumeName");
  EXPECT_EQ(ArchiveSetGet().VolumeName(), "");
  Applied("SoundVolumeType=1");
  EXPECT_EQ(SoundVolumeTypeGet(), 1);
  Applied("SoundVolumeType=0");
  EXPECT_EQ(SoundVolumeTypeGet(), 0);
}

// A cursor name is cut to 259 bytes, whatever the length of the line.
TEST(ConfigurationTest, LongLinesAndNamesStayInBounds) {
  const std::string long_name(400, 'c');
  auto environment = Applied("NomalCursor=" + long_name + "\nSelectCursor=" + long_name);
  EXPECT_EQ(environment->ini_cursor_names[kCursorNormal], std::string(259, 'c'));
  EXPECT_EQ(environment->ini_cursor_names[kCursorSelect], std::string(259, 'c'));
  // A cut never splits a double-byte character: 129 of them are 258 bytes.
  std::string kanji;
  for (int i = 0; i < 200; ++i) kanji += "\x8A\xBF";
  environment = Applied("NomalCursor=" + kanji);
  // The limit of 259 is odd: a 130th character would end at byte 260, so it is dropped whole and
  // byte 259 stays unused.
  EXPECT_EQ(environment->ini_cursor_names[kCursorNormal].size(), 258u);
  // The word starts only after 5000 blanks in a line of more than 10000 bytes, so a line cut at a
  // small fixed length would lose the setting.
  environment = Applied(std::string(5000, ' ') + "WindowSize=800,600" + std::string(5000, ','));
  EXPECT_EQ(environment->window_width, 800);
}

// Gives each test its own game folder and a way to choose how message boxes are answered. TearDown
// clears the answers so that none is left for tests that run later in the same process.
class ConfigurationFolderTest : public ::testing::Test {
 protected:
  // The queue is reset after the variable has changed, so that answers left from an earlier call
  // are not given to the next box.
  void Answer(const char* answers) {
    setenv("TARN_MESSAGEBOX", answers, 1);
    MessageBoxQueueReset();
  }
  void TearDown() override { Answer(""); }
  TempGameFolder folder_;
};

TEST_F(ConfigurationFolderTest, SaveFolderGetsItsBackslashAndIsCreatedOnOk) {
  Answer("cancel");
  // Refusing to create the folder does not refuse the setting: the path is stored with its
  // backslash although nothing exists on disk.
  auto environment = Applied("SaveDataDirectory=save");
  EXPECT_EQ(environment->save_folder, "save\\");
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "save"));

  Answer("ok");
  // The value already ends in a backslash, so no second one is added. Both levels, data and save,
  // are missing and get created.
  environment = Applied("SaveDataDirectory=data\\save\\");
  EXPECT_EQ(environment->save_folder, "data\\save\\");
  EXPECT_TRUE(std::filesystem::is_directory(folder_.path() / "data/save"));

  // Existing folder: no box (an "ok" left in the queue would be used by the next box).
  Answer("cancel");
  environment = Applied("SaveDataDirectory=data\\save");
  EXPECT_EQ(environment->save_folder, "data\\save\\");
}

// Covers an absolute path, a path that starts upwards, one that climbs out later and a drive
// letter. In the third, save goes down one level and the two parent steps go up two, which ends
// one level above the game folder.
TEST_F(ConfigurationFolderTest, SaveFolderOutsideTheGameFolderIsRefusedWithOneBox) {
  for (const char* value : {"/tmp/saves", "..\\saves", "save\\..\\..\\x", "C:\\saves"}) {
    // Made anew for each value, so the count of one belongs to this call alone. Boxes are answered
    // with ok, so the empty save_folder cannot come from a declined question.
    MessageBoxCapture boxes("ok");
    auto environment = Applied(std::string("SaveDataDirectory=") + value);
    EXPECT_EQ(environment->save_folder, "") << value;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << value;
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
  }
  // This is where "..\saves" would have led.
  EXPECT_FALSE(std::filesystem::exists(folder_.path().parent_path() / "saves"));
}

TEST_F(ConfigurationFolderTest, SecondByteBackslashIsNotAFinalBackslash) {
  Answer("cancel");
  // "\x83\x5C" is one katakana whose second byte is the backslash's.
  auto environment = Applied("SaveDataDirectory=\x83\x5C");
  // A test of the last byte alone would see 0x5C, take the path as finished and leave out the
  // separator.
  EXPECT_EQ(environment->save_folder, "\x83\x5C\\");
}

TEST_F(ConfigurationFolderTest, LoadsFromArchiveBeforeThePlainFileAndSetsCursors) {
  auto environment = Fresh();
  // Neither an archive nor a plain default.ini exists yet, and a load that finds no settings
  // reports false.
  EXPECT_FALSE(ConfigurationLoad(*environment));

  folder_.Write("default.ini", "WindowSize=1,1");
  CursorPicture picture{1, 1, 0, 0, {0xFFFFFFFF}};
  const std::vector<uint8_t> cursor = CurBuild32(picture);
  const std::vector<uint8_t> archive = ArchiveBuild(
      {{"DEFAULT.INI", Bytes("WindowSize=8,9\nNomalCursor=p.cur\nSelectCursor=none.cur")},
       {"p.cur", cursor}});
  folder_.Write("bs01.dat", archive);
  // The shared archive set was already searched above, before bs01.dat was written, so it is reset
  // to take the new archive into account.
  ArchiveSetReset();
  ASSERT_TRUE(ConfigurationLoad(*environment));
  EXPECT_EQ(environment->window_width, 8);
  EXPECT_EQ(environment->window_height, 9);
  ASSERT_NE(environment->normal_cursor.load(), nullptr);
  EXPECT_NE(environment->normal_cursor.load(), CursorSystemArrow());
  EXPECT_EQ(environment->cursor_load_names[kCursorNormal], "p.cur");
  // A cursor that cannot be loaded keeps its name from the settings, but its load name stays empty
  // and its pointer null. The normal cursor, which was found, has its load name filled in.
  EXPECT_EQ(environment->ini_cursor_names[kCursorSelect], "none.cur");
  EXPECT_EQ(environment->cursor_load_names[kCursorSelect], "");
  EXPECT_EQ(environment->select_cursor.load(), nullptr);
}

// Comparing after conversion lets the expected characters be written as code points, so a wrong
// byte in the constant shows up as a different character.
TEST(SystemEnvironmentTest, JapaneseDefaultsAreTheirCp932Bytes) {
  EXPECT_EQ(Cp932ToUtf8(kLineHeadCharactersDefault),
            "\u3001\u3002\u300d\u300f\uff3d\u3011\uff09\uff01\uff1f\u3000\u3063\u30c3\u30a1"
            "\u30a3\u30a5\u30a7\u30a9");
}

}  // namespace
}  // namespace tarn
