// System service commands.

#include "commands/system_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/ui_test_seam.h"
#include "platform/window_system.h"
#include "savedata/system_data.h"
#include "shell/archive.h"
#include "shell/system_environment.h"
#include "support/archive_writer.h"
#include "support/area_kit.h"
#include "support/message_box_capture.h"
#include "support/system_data_file.h"
#include "support/tarn_process.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Copies the characters without a terminator, so the entry in the archive is exactly as long as
// the text.
std::vector<uint8_t> Bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A game folder with "a.txt" in bs01.dat and "disk.txt" only on disk.
class SystemCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("bs01.dat", ArchiveBuild({{"a.txt", Bytes("archived bytes")}}));
    folder_.Write("disk.txt", "on disk");
    // The archive set outlives a single test. It is reset once bs01.dat is in place, and again in
    // TearDown, so that no test works with the archives of another one's folder.
    ArchiveSetReset();
  }
  void TearDown() override { ArchiveSetReset(); }
  int32_t FlagAfter(const std::string& script) {
    // The seed makes a script that never assigns the flag fail, since the commands tested here
    // don't return -7.
    kit_.context->flags[0] = -7;
    EXPECT_TRUE(kit_.LoadAndRun(script)) << script;
    return kit_.context->flags[0];
  }
  // Declared before the kit, so the folder is made first and removed last; the kit never outlives
  // it.
  TempGameFolder folder_;
  TextWindowKit kit_;
};

// Covers the source lookup, the limits on the destination and a write that breaks off. Each
// refusal returns 0 while the script run itself still succeeds.
TEST_F(SystemCommandsTest, FileExtractWritesOnlyArchiveEntriesInsideTheGameFolder) {
  // The entry is found whatever its case, but a missing destination folder is not created. The
  // four backslashes of the C++ literal reach the script as two, its escape for one.
  EXPECT_EQ(FlagAfter("Flag[0] = FileExtract(\"A.TXT\", \"out\\\\copy.txt\")"), 0);  // no folder
  std::filesystem::create_directory(folder_.path() / "out");
  EXPECT_EQ(FlagAfter("Flag[0] = FileExtract(\"A.TXT\", \"out\\\\copy.txt\")"), 1);
  EXPECT_EQ(folder_.Read("out/copy.txt"), "archived bytes");
  // With no destination given, the entry's own name is used, directly in the game folder.
  EXPECT_EQ(FlagAfter("Flag[0] = FileExtract(\"a.txt\")"), 1);
  EXPECT_EQ(folder_.Read("a.txt"), "archived bytes");

  // One path climbs to the parent, one names a drive and one starts at the root. They are refused
  // silently, unlike a missing entry, which shows a box.
  for (const char* destination : {"..\\\\x.txt", "C:\\\\x.txt", "\\\\x.txt"}) {
    MessageBoxCapture boxes;
    EXPECT_EQ(FlagAfter("Flag[0] = FileExtract(\"a.txt\", \"" + std::string(destination) + "\")"),
              0)
        << destination;
    EXPECT_TRUE(boxes.Boxes().empty()) << destination;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path().parent_path() / "x.txt"));
  // Where a file system allows a colon in names, "C:" could be created as an ordinary folder, so
  // this is checked as well.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "C:"));

  {
    MessageBoxCapture boxes;
    // The file is on disk but not in an archive, and only archives are searched for the source.
    EXPECT_EQ(FlagAfter("Flag[0] = FileExtract(\"disk.txt\", \"copy2.txt\")"), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0],
              (ShownBox{"ComponentFile Access Error", "filename:disk.txt\n", "ok", "ok"}));
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "copy2.txt"));

  // A write stopped before its rename leaves the old file whole.
  folder_.Write("kept.txt", "old");
  // The switch stays on until it is turned off, so it must go back to false right after the run or
  // later atomic writes would fail too.
  FileWriteAtomicFailBeforeRename(true);
  EXPECT_EQ(FlagAfter("Flag[0] = FileExtract(\"a.txt\", \"kept.txt\")"), 0);
  FileWriteAtomicFailBeforeRename(false);
  EXPECT_EQ(folder_.Read("kept.txt"), "old");
}

TEST_F(SystemCommandsTest, FilesNumbersTimeAndCursorNames) {
  struct Case {
    const char* script;
    int32_t result;
  };
  // The cases share one kit and run in order. CursorAutoHide() without an argument reads the value
  // back, which is why its row sets 1500 first and expects it from the second call.
  for (const Case& c : std::initializer_list<Case>{
           {"Flag[0] = FileExistCheck(\"DISK.TXT\")", 1},
           {"Flag[0] = FileExistCheck(\"*.txt\")", 1},
           {"Flag[0] = FileExistCheck(\"a.txt\")", 0},  // archives are not searched
           {"Flag[0] = FileExistCheck()", 0},
           {"Flag[0] = DebugModeCheck()", 0},
           {"PlayTimeReset()\nFlag[0] = PlayTime()", 0},
           {"Flag[0] = CursorAutoHide(1500)\nFlag[0] = CursorAutoHide()", 1500},
           {"Flag[0] = NowScriptStateGet()", 0},
       }) {
    EXPECT_EQ(FlagAfter(c.script), c.result) << c.script;
  }
  ASSERT_TRUE(kit_.LoadAndRun("String[0] = NumberToString(-42)\nString[1] = NumberToString(7)"));
  EXPECT_EQ(kit_.context->strings[0], std::optional<std::string>("-42"));
  EXPECT_EQ(kit_.context->strings[1], std::optional<std::string>("7"));
  ASSERT_TRUE(kit_.LoadAndRun("Index(\"chapter 1\")"));
  EXPECT_EQ(kit_.context->index_text, std::optional<std::string>("chapter 1"));
  ASSERT_TRUE(kit_.LoadAndRun("Index()"));
  // Index() without text leaves no value at all, not an empty string.
  EXPECT_FALSE(kit_.context->index_text);

  // Inclusive bounds, indexed like the flags below: year first, weekday 0 to 6 last. The eight
  // commands read the clock one after another, so only ranges can be checked, not one consistent
  // moment.
  const std::vector<int32_t> low = {2000, 1, 1, 0, 0, 0, 0, 0};
  const std::vector<int32_t> high = {9999, 12, 31, 23, 59, 59, 999, 6};
  ASSERT_TRUE(kit_.LoadAndRun(
      "Flag[0] = Year()\nFlag[1] = Month()\nFlag[2] = Day()\nFlag[3] = Hour()\n"
      "Flag[4] = Minute()\nFlag[5] = Second()\nFlag[6] = Millisecond()\nFlag[7] = Week()"));
  for (size_t i = 0; i < low.size(); ++i) {
    EXPECT_GE(kit_.context->flags[i], low[i]) << i;
    EXPECT_LE(kit_.context->flags[i], high[i]) << i;
  }

  // A name too long for the old name fields is refused and the cursor stays.
  SystemEnvironment& environment = SystemEnvironmentGet();
  // A known name is put in first, so the refused 300-character name can be seen to leave it alone.
  environment.cursor_load_names[0] = "arrow.cur";
  ASSERT_TRUE(kit_.LoadAndRun("CursorLoad(0, \"" + std::string(300, 'c') + "\")"));
  EXPECT_EQ(environment.cursor_load_names[0], "arrow.cur");
  ASSERT_TRUE(kit_.LoadAndRun("CursorLoad(1, \"hand.cur\")"));
  EXPECT_EQ(environment.cursor_load_names[1], "hand.cur");
  ASSERT_TRUE(kit_.LoadAndRun("CursorLoad(1)"));
  EXPECT_EQ(environment.cursor_load_names[1], "");
}

Point MouseGet(ScriptContext& context) {
  // Calls the commands directly, without a script. Both results are dereferenced unchecked, so the
  // commands must return a number even for a position outside the picture.
  return {CommandMouseXPointGet(context, {})->number, CommandMouseYPointGet(context, {})->number};
}

void MouseSet(ScriptContext& context, int32_t x, int32_t y) {
  // The arguments are built from the addresses of x and y, which stay alive until the call is
  // over.
  const ScriptArgument arguments[] = {ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &x),
                                      ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &y)};
  CommandMousePointSet(context, arguments);
  // Waits for the events of the move, so that a MouseGet right after this sees the new position.
  TestEventFence();
}

// Positions in game coordinates, in a window and through the full-screen picture's viewport.
TEST(MouseCommandsTest, PositionsInGameCoordinatesAndMovesOnlyWithFocus) {
  AreaKit kit;
  const WindowHandle handle = kit.window.handle;
  kit.window.width = 640;
  kit.window.height = 480;
  // Window and game are the same size here, so window and game coordinates are equal.
  ASSERT_TRUE(WindowPlace(handle, 0, 0, 640, 480));
  kit.Move(100, 50);
  EXPECT_EQ(MouseGet(*kit.context).x, 100);
  EXPECT_EQ(MouseGet(*kit.context).y, 50);

  // Moving the pointer needs the focus, so it is given, and the fence passed, before the first
  // MouseSet.
  TestFocusPush(handle, true);
  TestEventFence();
  MouseSet(*kit.context, 200, 120);
  EXPECT_EQ(MouseGet(*kit.context).x, 200);
  EXPECT_EQ(MouseGet(*kit.context).y, 120);

  // A 640x480 picture on a 1280x720 area: 960x720 from x = 160.
  ASSERT_TRUE(WindowPlace(handle, 0, 0, 1280, 720));
  // The last pixel of the picture: (1119 - 160) / 1.5 = 639.3 and 719 / 1.5 = 479.3, which give
  // 639 and 479.
  kit.Move(1119, 719);
  EXPECT_EQ(MouseGet(*kit.context).x, 639);
  EXPECT_EQ(MouseGet(*kit.context).y, 479);
  // Setting and reading must round so that they cancel out. For y = 13 the window position is
  // 19.5: pixel 19 would read back as 12.7, pixel 20 as 13.3. The x of -5 lies in the bar left of
  // the picture and must survive without being clamped to 0.
  for (const Point p : {Point{0, 0}, Point{320, 240}, Point{639, 479}, Point{-5, 13}}) {
    MouseSet(*kit.context, p.x, p.y);
    EXPECT_EQ(MouseGet(*kit.context).x, p.x);
    EXPECT_EQ(MouseGet(*kit.context).y, p.y);
  }

  TestFocusPush(handle, false);
  TestEventFence();
  MouseSet(*kit.context, 10, 10);
  // Without focus the move to (10, 10) is ignored, so the last point of the loop is still there.
  EXPECT_EQ(MouseGet(*kit.context).x, -5);
  EXPECT_EQ(MouseGet(*kit.context).y, 13);
}

// Standing still for the auto-hide time hides the cursor; a move brings it back.
TEST(MouseCommandsTest, TheCursorHidesAfterTheAutoHideTimeWithoutMovement) {
  AreaKit kit;
  int32_t ms = 30;
  const ScriptArgument argument = ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &ms);
  CommandCursorAutoHide(*kit.context, std::span(&argument, 1));
  kit.Move(10, 10);
  EXPECT_TRUE(kit.PumpUntil([&] { return kit.window.cursor_hidden == 1; }));
  // Raised to 600000 ms, ten minutes, before the same argument is passed again. With 30 ms still
  // in force the cursor could hide again while the loop waits for it to show.
  ms = 600000;
  CommandCursorAutoHide(*kit.context, std::span(&argument, 1));
  kit.Move(20, 20);
  EXPECT_TRUE(kit.PumpUntil([&] { return kit.window.cursor_hidden == 0; }));
}

// Boxes and the file writes go to the UI thread of the tarn binary; the script leaves its results
// in "System.dat".
TEST(SystemCommandsRunTest, ConfirmationsAndWritesOnTheUiThread) {
  TempGameFolder folder;
  std::filesystem::copy_file(std::filesystem::path(TARN_BINARY_DIR) / "examples/demo/system.tng",
                             folder.path() / "system.tng");
  // Flag 8 is set after both explicit writes, so finding it in the file also shows that the data
  // was saved once more before the process ended.
  folder.Write("start.tns",
               "GlobalFlag[0] = Confirmation(\"t0\")\n"
               "GlobalFlag[1] = Confirmation(\"c1\", \"t1\")\n"
               "GlobalFlag[2] = Confirmation(\"c2\", \"t2\", 1)\n"
               "GlobalFlag[3] = Confirmation(\"c3\", \"t3\", 2)\n"
               "GlobalFlag[4] = Confirmation(\"c4\", \"t4\", 2)\n"
               "GlobalFlag[5] = Confirmation(\"c5\", \"t5\", 5)\n"
               "GlobalFlag[6] = SystemDataWrite()\n"
               "GlobalFlag[7] = AlreadyDataWrite()\n"
               "WindowIconChange(216)\nWindowIconChange(5)\nCursorHide()\nCursorShow()\n"
               "GlobalFlag[8] = 1\n"
               "ScriptExit(1)\n");
  // The answers are used in order, one for each box. Five answers serve six Confirmation calls
  // because the kind 5 shows no box and takes none.
  TarnProcess tarn({folder.path().string()}, {"TARN_MESSAGEBOX=ok,cancel,ok,yes,no"});
  // Wait comes before the output is read, so the text is complete. ScriptExit(1) still ends the
  // process with exit code 0.
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const std::string err = tarn.Stderr();
  // The fields are caption, text, buttons, answer and icon. A single argument is the text, under a
  // default caption; kind 1 offers only ok and kind 2 yes and no.
  for (const char* line :
       {"messagebox\t確認\tt0\tokcancel\tok\twarning\n",
        "messagebox\tc1\tt1\tokcancel\tcancel\twarning\n", "messagebox\tc2\tt2\tok\tok\twarning\n",
        "messagebox\tc3\tt3\tyesno\tyes\twarning\n", "messagebox\tc4\tt4\tyesno\tno\twarning\n"}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << err;
  }
  EXPECT_EQ(err.find("\tc5\t"), std::string::npos) << err;
  const auto data = FolderSystemData(folder);
  ASSERT_TRUE(data);
  // ok and yes give 1; cancel, no and the unsupported kind give 0. The last three are the two
  // writes and the mark that the script got past the icon and cursor commands.
  EXPECT_EQ(std::vector<int32_t>(data->global_flags.begin(), data->global_flags.begin() + 9),
            (std::vector<int32_t>{1, 0, 1, 1, 0, 0, 1, 1, 1}));
}

// The reader picks the destination in the game window's save-file dialog: a chosen name gets the
// bytes; a cancelled dialog, a refused overwrite and a name outside the game folder write nothing.
TEST(SystemCommandsRunTest, FileExtractDialogWritesWhereTheReaderChose) {
  TempGameFolder folder;
  std::filesystem::copy_file(std::filesystem::path(TARN_BINARY_DIR) / "examples/demo/system.tng",
                             folder.path() / "system.tng");
  folder.Write("bs01.dat", ArchiveBuild({{"a.txt", Bytes("archived bytes")}}));
  folder.Write("old.txt", "old");
  // Every call stores its own result, so a refusal doesn't stop the script, and flag 5 shows that
  // it reached the end.
  folder.Write("start.tns",
               "GlobalFlag[0] = FileExtractDialog(\"a.txt\", \"start.txt\")\n"
               "GlobalFlag[1] = FileExtractDialog(\"a.txt\")\n"
               "GlobalFlag[2] = FileExtractDialog(\"a.txt\")\n"
               "GlobalFlag[3] = FileExtractDialog(\"a.txt\")\n"
               "GlobalFlag[4] = FileExtractDialog(\"disk.txt\")\n"
               "GlobalFlag[5] = 1\n"
               "ScriptExit(1)\n");
  // The dialog answers go to the first four calls in order. The "no" refuses to overwrite old.txt,
  // which is why that file must exist before the run.
  TarnProcess tarn(
      {folder.path().string()},
      {"TARN_DIALOG=name=picked.txt,close,name=old.txt,name=..\\x.txt", "TARN_MESSAGEBOX=no,ok"});
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const std::string err = tarn.Stderr();
  EXPECT_NE(err.find("dialog\tファイル出力先の選択\t1\n"), std::string::npos) << err;
  EXPECT_EQ(folder.Read("picked.txt"), "archived bytes");
  EXPECT_EQ(folder.Read("old.txt"), "old");
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "x.txt"));
  const auto data = FolderSystemData(folder);
  ASSERT_TRUE(data);
  // Only the first call wrote a file. The zeros are, in order, the closed dialog, the refused
  // overwrite, the name outside the folder and the entry that no archive holds.
  EXPECT_EQ(std::vector<int32_t>(data->global_flags.begin(), data->global_flags.begin() + 6),
            (std::vector<int32_t>{1, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace tarn
