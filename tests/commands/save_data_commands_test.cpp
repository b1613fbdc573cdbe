// Save commands and the save-slot display.

#include "commands/save_data_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "graphics/sprite.h"
#include "graphics/surface_decode.h"
#include "platform/cp932.h"
#include "platform/popup_menu.h"
#include "savedata/save_data.h"
#include "savedata/save_data_display.h"
#include "savedata/save_date_format.h"
#include "savedata/save_folder.h"
#include "shell/byte_reader.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "support/message_box_capture.h"
#include "support/surface_pixels.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Runs the save commands as small scripts against a text window kit inside a temporary game
// folder, then checks what they leave behind: flags in the script context, slot files on disk, and
// sprites in the display layers. The environment, the game window and the display settings are
// process-wide, so the fixture resets them around each of its tests. Slots are usually written
// directly through the save-data functions first, and the script then acts on them. The date
// formatter is tested by itself, without the fixture, and the slot menus are tested with a real
// window and their own setup and shutdown.
class SaveCommandsTest : public ::testing::Test {
 protected:
  // Clears what an earlier test may have left in the shared objects. The title matters because the
  // display shows it as a line of text, and the composed frame because the thumbnail test fills
  // it.
  void SetUp() override {
    SystemEnvironment& environment = SystemEnvironmentGet();
    environment.select_point_save = 0;
    environment.save_folder.clear();
    GameWindowGet().TitleSet("");
    SurfaceRelease(GameWindowGet().composed_frame);
  }
  // Puts back the display defaults, since the scripts change them through the SaveDataDisplaySetTo
  // commands and a later test expects an 80 wide thumbnail and the five default date codes.
  void TearDown() override {
    SaveDataDisplaySettings& display = SaveDataDisplayGet();
    display.thumbnail_width = 80;
    display.thumbnail_height = 60;
    display.comment2_clip = {};
    display.date_format.reset();
    display.date_codes = {1, 3, 4, 12, 13};
    SurfaceRelease(GameWindowGet().composed_frame);
    // A load holds the screen until its transition; the window is shared with later tests.
    GameWindowGet().drawing_held = 0;
  }
  std::string Read(const std::string& name) { return folder_.Read(name); }
  bool Run(const std::string& script) { return kit_.LoadAndRun(script); }
  int32_t Flag(int32_t i) { return kit_.context->flags[i]; }
  // The texts of a layer's rendered-text sprites, in slot order.
  std::vector<std::string> Texts(int32_t layer_number) {
    std::vector<std::string> texts;
    GraphicLayer* layer = GraphicLayerFind(kit_.manager, layer_number);
    if (layer == nullptr) return texts;
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      const Sprite* sprite = layer->sprites[i].get();
      if (sprite != nullptr && sprite->kind == kSpriteRenderedText) {
        // A sprite without a text holds one character in two bytes. Going through c_str() cuts at
        // a zero byte, so a single-byte letter comes back with length 1 and a double-byte
        // character with length 2.
        texts.push_back(sprite->text.empty() ? std::string(sprite->character.data(), 2).c_str()
                                             : sprite->text);
      }
    }
    return texts;
  }

  // Declared before the kit, so the folder exists before the kit is built and outlasts it.
  TempGameFolder folder_;
  TextWindowKit kit_;
};

TEST_F(SaveCommandsTest, SlotsAreCheckedCopiedDeletedAndRetitled) {
  ASSERT_TRUE(Run("Flag[1] = SaveDataCheck()"));
  EXPECT_EQ(Flag(1), 0);
  ASSERT_TRUE(SaveDataSlotWrite(0, *kit_.context));
  // One script does all the steps, and each flag keeps the answer of its moment: slot 5 exists
  // after the copy and is gone after the delete.
  ASSERT_TRUE(
      Run("Flag[1] = SaveDataCheck() SaveDataCopy(0, 5) Flag[2] = SaveDataCheck(5)"
          " SaveDataDelete(5) Flag[3] = SaveDataCheck(5) SaveDataCommentChange(0, \"t\")"));
  EXPECT_EQ(Flag(1), 1);
  EXPECT_EQ(Flag(2), 1);
  EXPECT_EQ(Flag(3), 0);
  SaveDataHeaderTexts texts;
  ASSERT_TRUE(SaveDataCommentsGet(0, texts));
  EXPECT_EQ(texts.comment1, "t");
  // A missing slot: at once, and nothing is created.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Run("SaveDataCommentChange(42, \"x\") SaveDataCopy(43, 44)"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "savedata.042"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "savedata.044"));
}

TEST(SaveDateFormatTest, FormatsIntegersOnlyAndCopiesTheRest) {
  // The first case passes all five numbers as the pointer range from date to date + 5. The other
  // cases show that missing values count as 0 and that conversions other than integer ones stay in
  // the text as written.
  const int32_t date[] = {1999, 5, 7, 13, 45};
  const struct {
    const char* format;
    std::vector<int32_t> values;
    const char* text;
  } cases[] = {
      {"%4.4d/%2.2d/%2.2d %2.2d:%2.2d", {date, date + 5}, "1999/05/07 13:45"},
      {"%02d-%d-%02d", {99, 1, 7}, "99-1-07"},
      {"%s %n %p %%", {1, 2}, "%s %n %p %"},
      {"%d %d", {}, "0 0"},
      {"%-5d|%+x|%#o|%c", {3, 255, 8, 'A'}, "3    |ff|010|A"},
      {"%999d", {1}, "                                                               1"},
      {"\x95\x5C%d",
       {2},
       "\x95\x5C"
       "2"},  // a second byte that is not a '%' of its own
  };
  for (const auto& c : cases) EXPECT_EQ(SaveDateFormat(c.format, c.values), c.text) << c.format;
  // Bounded: at most 255 bytes, never half a double-byte character.
  std::string wide;
  // 200 characters of two bytes make 400 bytes. The limit of 255 is odd, so the cut falls after
  // 127 whole characters, at 254.
  for (int i = 0; i < 200; ++i) wide += "\x82\xA0";
  EXPECT_EQ(SaveDateFormat(wide, {}).size(), 254u);
  // The bound is on the result, not on the format: 301 bytes go in, the 300 percent signs pair up
  // into 150, and the d after them is plain text.
  EXPECT_EQ(SaveDateFormat(std::string(300, '%') + "d", {}), std::string(150, '%') + "d");
}

TEST_F(SaveCommandsTest, DisplayShowsDateTitleAndThumbnailOrGoesWithItsSlot) {
  GameWindowGet().TitleSet("Scene one");
  ASSERT_TRUE(SaveDataSlotWriteTitled(1, *kit_.context, "My title"));
  // 7 May 1999, 13:45 local time.
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 99 and 4 mean May 1999.
  local.tm_year = 99;
  local.tm_mon = 4;
  local.tm_mday = 7;
  local.tm_hour = 13;
  local.tm_min = 45;
  // Lets mktime decide whether summer time applies, so the hour stays 13 in any time zone.
  local.tm_isdst = -1;
  // Only the second entry, the modification time, is set. The display takes its date from there,
  // so the expected text does not depend on when the test runs.
  const timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "savedata.001", times, 0), 0);
  ASSERT_TRUE(Run("Flag[1] = GraphicCreateSaveData(30, 1, 7, 8)"));
  EXPECT_EQ(Flag(1), 1);
  GraphicLayer* layer = GraphicLayerFind(kit_.manager, 30);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->x, 7);
  EXPECT_EQ(layer->visible, 1);
  // Without an index text the first line shows the window title.
  EXPECT_EQ(Texts(30), (std::vector<std::string>{"1999/05/07 13:45", "Scene one", "My title"}));
  ASSERT_NE(layer->sprites[0], nullptr);
  EXPECT_EQ(layer->sprites[0]->kind, kSpriteOwnedPicture);
  // No composed frame was filled for this save, yet the display still has a picture of the default
  // width in sprite slot 0.
  EXPECT_EQ(layer->sprites[0]->surface->width, 80);

  // For 13:45:00 on 7 May 1999, code 2 gives 99, code 11 gives 1 and code 14 gives 0, which %02d
  // pads to 00.
  ASSERT_TRUE(
      Run("SaveDataDisplaySetToDate(140, 5, \"%02d %d %02d\", 2, 11, 14)"
          " GraphicCreateSaveData(30, 1, 0, 0)"));
  EXPECT_EQ(Texts(30)[0], "99 1 00");

  // A slot that is gone takes its old display with it.
  ASSERT_TRUE(Run("Flag[2] = GraphicCreateSaveData(30, 99, 0, 0)"));
  EXPECT_EQ(Flag(2), 0);
  EXPECT_EQ(GraphicLayerFind(kit_.manager, 30), nullptr);
}

TEST_F(SaveCommandsTest, TitleWiderThanTheClipEndsWithAnEllipsis) {
  ASSERT_TRUE(SaveDataSlotWriteTitled(2, *kit_.context, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  ASSERT_TRUE(Run("SaveDataDisplaySetToComment2(0, 0, 60, 24) GraphicCreateSaveData(31, 2, 0, 0)"));
  std::vector<std::string> texts = Texts(31);
  ASSERT_GE(texts.size(), 3u);
  // The 26 letters with a date and an ellipsis would make 28 texts, so a smaller count means that
  // letters were dropped.
  EXPECT_LT(texts.size(), 26u + 2);
  // The double-byte ellipsis in code page 932. The text just before it must be a single letter, so
  // the cut falls between characters.
  EXPECT_EQ(texts.back(), "\x81\x63");
  EXPECT_EQ(texts[texts.size() - 2].size(), 1u);
}

TEST_F(SaveCommandsTest, ThumbnailSizeSettingChangesSavesAndStretchesOldThumbnails) {
  std::vector<uint32_t> pixels(640 * 480, 0x00FF00);
  SurfaceFill(GameWindowGet().composed_frame, 640, 480, pixels);
  ASSERT_TRUE(SaveDataSlotWrite(4, *kit_.context));  // 80 x 60
  // Slot 4 was saved at 80 x 60 before this setting, so its picture has to be stretched to 160 x
  // 120 when shown.
  ASSERT_TRUE(
      Run("SaveDataDisplaySetToGraphic(5, 5, 160, 120) GraphicCreateSaveData(32, 4, 0, 0)"));
  const Sprite* thumbnail = GraphicLayerFind(kit_.manager, 32)->sprites[0].get();
  ASSERT_NE(thumbnail, nullptr);
  ASSERT_EQ(thumbnail->surface->width, 160);
  ASSERT_EQ(thumbnail->surface->height, 120);
  // The last pixel of the last row shows that the stretch fills the whole picture. The mask drops
  // the top byte, which is not part of the colour.
  EXPECT_EQ(thumbnail->surface->Row(thumbnail->surface->colourPixels, 119)[159] & 0xFFFFFF,
            0x00FF00u);
  ASSERT_TRUE(SaveDataSlotWrite(5, *kit_.context));
  const std::string file = Read("savedata.005");
  const std::vector<uint8_t> bytes(file.begin(), file.end());
  // 160 x 120 pixels of 3 bytes are 57600, and the bitmap headers add 54. Slot 5 was written after
  // the setting, so it is stored at the new size.
  EXPECT_EQ(LittleEndianU32(bytes, save_header::kThumbnail + 4), 57654u);
}

TEST_F(SaveCommandsTest, SaveInASystemScriptTakesTheSnapshotAndItsNewTitle) {
  ASSERT_TRUE(SaveDataNamedWrite(kSnapshotFileName, *kit_.context, "before"));
  const std::string snapshot = Read("savedata.---");
  ASSERT_TRUE(kit_.Load("SaveDataSave(3, \"T\")"));
  // Set between Load and Run, because the mark belongs to the frame that is about to run the
  // script.
  kit_.context->current_frame->system_script = 1;
  ASSERT_TRUE(kit_.Run());
  const std::string slot3 = Read("savedata.003");
  // Only the new title makes the file longer than the snapshot, by two bytes.
  EXPECT_EQ(slot3.size(), snapshot.size() + 2);
  EXPECT_EQ(slot3.substr(0, 8), snapshot.substr(0, 8));
  SaveDataHeaderTexts texts;
  ASSERT_TRUE(SaveDataCommentsGet(3, texts));
  EXPECT_EQ(texts.comment1, "T");

  // Without a snapshot: slot 3 stays as it was, and the box says so.
  std::filesystem::remove(folder_.path() / "savedata.---");
  // The box is answered with cancel, and the script still runs to its end.
  MessageBoxCapture boxes("cancel");
  ASSERT_TRUE(kit_.Load("SaveDataSave(3, \"U\")"));
  kit_.context->current_frame->system_script = 1;
  ASSERT_TRUE(kit_.Run());
  EXPECT_EQ(Read("savedata.003"), slot3);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
}

TEST_F(SaveCommandsTest, LoadRequestsOnlyAGoodSlot) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  ASSERT_TRUE(SaveDataSlotWrite(6, *kit_.context));
  folder_.Write("savedata.007", std::string(100, 'x'));
  MessageBoxCapture boxes;
  // A negative slot, a missing one and one filled with junk: the three calls leave no load request
  // and raise one box in all.
  ASSERT_TRUE(kit_.Load("SaveDataLoad(-1) SaveDataLoad(8) SaveDataLoad(7)"));
  ASSERT_TRUE(kit_.Run());
  EXPECT_EQ(environment.load_request, 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Save Data Error");
  ASSERT_TRUE(kit_.Load("SaveDataLoad(6) Flag[5] = 5"));
  // Cleared so that a 5 found afterwards could only come from the line after the load.
  kit_.context->flags[5] = 0;
  ASSERT_TRUE(kit_.Run());
  // The load ran: the frames of the save (none) replaced the script before its next line.
  EXPECT_EQ(environment.load_request, 0);
  EXPECT_EQ(Flag(5), 0);
}

// The slot menus open where the script asks, or right-aligned at the top-right corner, and the
// command returns once the menu has closed.
TEST(SlotMenuCommandsTest, MenusOpenAtTheirPlaceAndTheScriptGoesOnAfterThem) {
  ASSERT_TRUE(UiThreadInit());
  SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
  GameWindow& window = GameWindowGet();
  window.width = 640;
  window.height = 480;
  ASSERT_TRUE(window.WindowCreate());
  setenv("TARN_POPUPMENU", "", 1);
  PopupMenuQueueReset();
  ScriptContext context;
  struct Case {
    decltype(&CommandSavePopMenu) command;
    std::vector<int32_t> point;
    const char* place;
    const char* first_item;
  };
  // In the last case 0x10000 + 30 is 65566, and its low 16 bits are 30.
  const Case cases[] = {
      {CommandSavePopMenu, {}, "popupmenuat\t640\t0\tright\n", "menuitem\t48001\t"},
      {CommandSavePopMenu, {100, 50}, "popupmenuat\t100\t50\tleft\n", "menuitem\t48001\t"},
      {CommandLoadPopMenu, {}, "popupmenuat\t640\t0\tright\n", "menuitem\t49001\t"},
      // Only 16 bits of each coordinate reach the menu.
      {CommandLoadPopMenu, {0x10000 + 30, 20}, "popupmenuat\t30\t20\tleft\n", "menuitem\t49001\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    // The arguments point into this copy, so it must stay alive and keep its size until the
    // command has returned.
    std::vector<int32_t> cells = c.point;
    std::vector<ScriptArgument> arguments;
    for (int32_t& cell : cells) {
      arguments.push_back(ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &cell));
    }
    // The menu reports on stderr, so the capture has to surround the command. The place must be
    // the very first line of it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.command(context, arguments), nullptr);
    const std::string lines = testing::internal::GetCapturedStderr();
    // Where it opened, its items, and that it had closed before the command returned.
    EXPECT_EQ(lines.rfind(c.place, 0), 0u) << lines;
    EXPECT_NE(lines.find(c.first_item), std::string::npos) << lines;
    EXPECT_NE(lines.find("popupmenu\tnone\n"), std::string::npos) << lines;
  }
  // The variable and the queue are shared by the whole process and are put back for later tests.
  // The window goes before the UI thread that it was created under.
  unsetenv("TARN_POPUPMENU");
  PopupMenuQueueReset();
  window.WindowDestroy();
  UiThreadShutdown();
}

}  // namespace
}  // namespace tarn
