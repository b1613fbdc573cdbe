// The click wait run by scripts on a game thread while this thread, the UI thread, feeds the game
// window real events through the test seam.

#include "interaction/key_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "interaction/game_window_menus.h"
#include "interaction/history.h"
#include "platform/sync.h"
#include "platform/ui_test_seam.h"
#include "shell/global_objects.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"
#include "sound/sound_lock.h"
#include "sound/sound_system.h"
#include "support/area_kit.h"
#include "support/message_box_capture.h"
#include "support/saved_slot.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The text window of the text kit is at (24, 382): the Skip area is at screen (500, 340) to
// (539, 359), the Auto area at (550, 340) to (589, 359).
constexpr const char* kSkipArea = "AreaSetSkip(10, 476, -42, 515, -23)\n";
constexpr const char* kAutoArea = "AreaSetAutoMode(10, 526, -42, 565, -23)\n";

class KeyWaitTest : public testing::Test {
 protected:
  // A test that failed midway ends the script before the text kit goes.
  void TearDown() override {
    SystemEnvironmentGet().quit_request = 1;
    area.Finish();
  }
  // Runs the script on the game thread; Flag[0] becomes 1 when it has ended (read it only after
  // Finish).
  void Start(const std::string& script, int32_t policy = 1) {
    ASSERT_TRUE(text.Load(script + "\nFlag[0] = 1"));
    text.context->current_frame->wait_skip_policy = policy;
    started = TickCountGet();
    area.Start([this] { text.Run(); });
  }
  bool Done() { return text.context->flags[0] == 1; }
  // Waits until the click wait listens (its list is registered with the window).
  void Listening() { ASSERT_TRUE(area.WaiterRegistered()); }
  // Pumps for a while and says whether the script is still waiting.
  bool StillWaitingAfter(int ms) {
    area.PumpUntil([] { return false; }, ms);
    return area.Running();
  }
  uint32_t Elapsed() const { return TickCountGet() - started; }
  // The ring and the text layer, read under the render lock the game thread writes them under.
  template <typename Read>
  auto Locked(Read read) {
    RecursiveLockGuard guard(RenderLockGet());
    return read();
  }
  std::string Shown() {
    return Locked([&] {
      std::string shown;
      for (const Sprite* glyph : text.Glyphs()) shown += glyph->character[0];
      return shown;
    });
  }
  // Pumps until the text window's visibility is `visible`.
  bool TextVisibleBecomes(uint8_t visible) {
    return area.PumpUntil([&] {
      RecursiveLockGuard guard(RenderLockGet());
      return text.text_layer->visible == visible;
    });
  }

  // The game folder: choices write their saves into it.
  TempGameFolder folder;
  AreaKit area;
  TextWindowKit text;
  SystemEnvironment& environment = SystemEnvironmentGet();
  uint32_t started = 0;
};

TEST_F(KeyWaitTest, AClickDuringALineShowsTheRestAndTheNextWaitNeedsAnotherClick) {
  environment.text_speed = 50;
  Start("StrOut(\"あいうえおかきくけこさしすせそ\")\nKeyWait()");
  ASSERT_TRUE(area.PumpUntil([&] {
    RecursiveLockGuard guard(RenderLockGet());
    return !text.Glyphs().empty();
  }));
  environment.skip_mode = 1;
  area.Click(320, 240);
  Listening();
  {
    RecursiveLockGuard guard(RenderLockGet());
    EXPECT_EQ(text.Glyphs().size(), 15u);
  }
  EXPECT_EQ(environment.skip_mode, 0);
  EXPECT_TRUE(StillWaitingAfter(200));
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
  EXPECT_TRUE(Done());
}

TEST_F(KeyWaitTest, TheKeyWaitIconLoopsInTheTextWindowWhileTheWaitRuns) {
  {
    RecursiveLockGuard guard(RenderLockGet());
    AreaKitPatternsMake(SystemGraphicGet());
  }
  auto icons = [&] {
    RecursiveLockGuard guard(RenderLockGet());
    int count = 0;
    for (int32_t i = 0; i < text.text_layer->spriteCount; ++i) {
      const Sprite* sprite = text.text_layer->sprites[size_t(i)].get();
      if (sprite != nullptr && sprite->surface == &SystemGraphicGet()) {
        EXPECT_EQ(sprite->playMode, 2);
        // Mode 0: the text area's bottom-right corner, 30 pixels in.
        EXPECT_EQ(sprite->x, 586 - 30);
        ++count;
      }
    }
    return count;
  };
  Start("KeyWaitIconNumber(1)\nKeyWaitIcon(1)\nKeyWait()");
  Listening();
  EXPECT_EQ(icons(), 1);
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(icons(), 0);
  SurfaceRelease(SystemGraphicGet());
}

TEST_F(KeyWaitTest, AutoModeEndsTheWaitAfterAutoSpeedPlusTheCharacterSum) {
  environment.auto_mode = 1;
  environment.auto_speed = 300;
  environment.auto_mode_char_wait_sum = 200;
  Start("KeyWait()");
  ASSERT_TRUE(area.Finish());
  EXPECT_GE(Elapsed(), 500u);
  EXPECT_EQ(environment.auto_mode_char_wait_sum, 0);
  EXPECT_EQ(environment.auto_mode, 1);
}

// A voice of an auto-wait group outlasts AutoSpeed: the wait follows the voice to its end.
TEST_F(KeyWaitTest, AutoModeWaitsOutAVoiceOfAnAutoWaitGroup) {
  folder.Write("voice.wav", WaveImageBuild({}, WavePcmConstant(44100, 2, 8000)));  // a second
  ASSERT_TRUE(SoundSystemStart(kSoundModeDirectSound));
  environment.auto_mode = 1;
  environment.auto_speed = 50;
  environment.auto_mode_char_wait_sum = 0;
  Start(
      "SoundGroupSet(1, 10, 19) SoundGroupAutomodeSkipSet(1, 4)\n"
      "SoundPlay(10, \"voice.wav\")\nKeyWait()");
  ASSERT_TRUE(area.Finish());
  EXPECT_GE(Elapsed(), 1000u);
  {
    SoundLockGuard guard(SoundLock());
    text.context->sound_manager.Clear();
  }
  SoundSystemStart(kSoundModePlaySound);
}

TEST_F(KeyWaitTest, AClickDuringAutoModeOnlyStopsAutoMode) {
  environment.auto_mode = 1;
  environment.auto_speed = 60000;
  Start("KeyWait()");
  Listening();
  area.Click(320, 240);
  EXPECT_TRUE(StillWaitingAfter(200));
  EXPECT_EQ(environment.auto_mode, 0);
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
}

TEST_F(KeyWaitTest, TheSkipAreaSwitchesSkipAndEndsTheWaitAndAutoGoesOnByItself) {
  Start(std::string(kSkipArea) + kAutoArea + "KeyWait()\nKeyWait()");
  Listening();
  area.Click(500, 350);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(environment.skip_mode, 1);

  environment.skip_mode = 0;
  environment.auto_speed = 100;
  Start(std::string(kAutoArea) + "KeyWait()");
  Listening();
  area.Click(560, 350);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(environment.auto_mode, 1);
}

TEST_F(KeyWaitTest, AWakeUpFromTheSkipKeyKeepsSkipOn) {
  Start("SystemKeySetSkip(83)\nKeyWait()");
  Listening();
  area.Key("S");
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(environment.skip_mode, 1);
}

TEST_F(KeyWaitTest, KeysOfAScriptAreaWithTheEmptyNameStartNothing) {
  Start("AreaSetKeyInScript(3, \"\", 0, 0, 65)\nKeyWait()");
  Listening();
  area.Key("A");
  EXPECT_TRUE(StillWaitingAfter(200));
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
}

TEST_F(KeyWaitTest, TheWheelDoesNotGoOnRightAfterTheHistoryViewer) {
  Start("KeyWait()");
  Listening();
  area.Key("Left");  // the history key: the viewer opens and closes
  Listening();
  TestWheelPush(area.window.handle, -1, 320, 240);
  EXPECT_TRUE(StillWaitingAfter(300));
  area.PumpUntil([] { return false; }, 400);
  TestWheelPush(area.window.handle, -1, 320, 240);
  ASSERT_TRUE(area.Finish());
}

// What the viewer must give back: every sprite, the cursors, visibility, the recorded flag and
// the picture.
struct WindowState {
  std::vector<std::tuple<const Sprite*, int32_t, int32_t, int32_t, uint8_t>> sprites;
  int32_t cursor_x, cursor_y, prev_cursor_x, prev_cursor_y;
  uint8_t visible, recorded;
  std::vector<uint32_t> pixels;
  bool operator==(const WindowState&) const = default;
};

WindowState WindowStateOf(TextWindowKit& kit) {
  RecursiveLockGuard guard(RenderLockGet());
  const GraphicLayer& layer = *kit.text_layer;
  WindowState state{{},
                    layer.cursorX,
                    layer.cursorY,
                    layer.prevCursorX,
                    layer.prevCursorY,
                    layer.visible,
                    layer.historyRecorded,
                    {}};
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    const Sprite* s = layer.sprites[size_t(i)].get();
    state.sprites.emplace_back(s, s->kind, s->x, s->y, s->visible);
  }
  Surface frame;
  kit.Compose(frame);
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint32_t* row = frame.Row(frame.colourPixels, y);
    state.pixels.insert(state.pixels.end(), row, row + frame.width);
  }
  SurfaceRelease(frame);
  return state;
}

TEST_F(KeyWaitTest, TheHistoryKeyPagesBackFromThePageOnScreenAndGivesEverythingBack) {
  // The right click that closes the viewer is the viewer's, not the popup menu's.
  environment.popup_menu_without_history_mode = 1;
  Start("StrOut(\"ab\")\nPF()\nStrOut(\"cd\")\nKeyWait()");
  Listening();
  const WindowState before = WindowStateOf(text);
  const auto [first_x, first_y] = Locked([&] {
    const Sprite* c = text.Glyphs().front();
    return std::pair(c->x, c->y);
  });
  area.Key("Left");
  // The page on screen joins the ring for the viewer's run and is its newest page.
  ASSERT_TRUE(
      area.PumpUntil([&] { return Locked([&] { return text.context->history.end; }) == 2; }));
  Listening();
  EXPECT_EQ(Shown(), "cd");
  area.Key("Left");
  ASSERT_TRUE(area.PumpUntil([&] { return Shown() == "ab"; })) << Shown();
  Locked([&] {
    EXPECT_EQ(text.Glyphs().front()->x, first_x);
    EXPECT_EQ(text.Glyphs().front()->y, first_y);
  });
  Listening();
  area.Click(320, 240, 3);
  ASSERT_TRUE(
      area.PumpUntil([&] { return Locked([&] { return text.context->history.end; }) == 1; }));
  Listening();  // the click wait goes on
  EXPECT_TRUE(WindowStateOf(text) == before);
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(HistoryPageCount(*text.context), 1);
  EXPECT_TRUE(text.context->history.entries[1].records.empty());
}

// A ring that has wrapped: pages 501 .. 999 and 0 .. 499, slot 500 free with an old page in it.
void FullRingFill(HistoryRing& ring) {
  for (int32_t i = 0; i < kHistoryRingSize; ++i) {
    HistoryCharRecord record;
    record.layer = kTextWindowLayer;
    record.kind = kSpriteRenderedText;
    record.character = {char('A' + i % 26), '\0'};
    ring.entries[size_t(i)].records = {record};
  }
  ring.end = 500;
  ring.start = 501;
}

TEST_F(KeyWaitTest, TheViewerFromAWaitLeavesAFullRingAndThePendingVoiceAsTheyWere) {
  struct Case {
    const char* script;
    // What the viewer shows first: the page on screen, or the newest recorded page.
    const char* newest;
  };
  const std::string last_page(1, char('A' + 499 % 26));
  // The window without text first: the text of the other stays on screen.
  const Case cases[] = {{"KeyWait()", last_page.c_str()}, {"StrOut(\"cd\")\nKeyWait()", "cd"}};
  environment.popup_menu_without_history_mode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    HistoryRing& ring = text.context->history;
    FullRingFill(ring);
    text.context->pending_voice_text = "v.wav";
    Start(c.script);
    Listening();
    const std::string on_screen = Shown();
    area.Key("Left");
    if (on_screen.empty()) {
      ASSERT_TRUE(area.PumpUntil([&] { return Shown() == c.newest; })) << Shown();
    } else {
      ASSERT_TRUE(area.PumpUntil([&] { return Locked([&] { return ring.end; }) == 501; }));
    }
    Listening();
    area.Key("Left");  // one page back, so the viewer has drawn pages of the ring
    ASSERT_TRUE(area.PumpUntil([&] { return Shown() != c.newest; })) << Shown();
    Listening();
    area.Click(320, 240, 3);
    ASSERT_TRUE(area.PumpUntil([&] { return Shown() == on_screen; })) << Shown();
    Listening();
    area.Click(320, 240);
    ASSERT_TRUE(area.Finish());
    EXPECT_EQ(ring.end, 500);
    EXPECT_EQ(ring.start, 501);
    EXPECT_EQ(HistoryPageCount(*text.context), 999);
    ASSERT_EQ(ring.entries[501].records.size(), 1u);
    EXPECT_EQ(ring.entries[501].records[0].character[0], char('A' + 501 % 26));
    EXPECT_EQ(text.context->pending_voice_text, "v.wav");
  }
}

TEST_F(KeyWaitTest, KeyWaitNAPassesReadTextAndTheTTEVariantsStoreTheirLength) {
  text.mark_read = true;
  Start("KeyWaitNA()");
  ASSERT_TRUE(area.Finish());
  text.mark_read = false;

  Start("KeyWaitTTE()");
  Listening();
  area.PumpUntil([] { return false; }, 250);
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
  EXPECT_GE(text.context->tte_value, 250u);
  EXPECT_LT(text.context->tte_value, 60000u);
}

TEST_F(KeyWaitTest, HidingTheTextWindowWaitsForARightClickAndTheWaitGoesOn) {
  environment.save_enabled = 1;
  // The setting that gives the right click to the hidden text instead of the menu.
  environment.popup_menu_without_view_mode = 1;
  Start("KeyWait()");
  Listening();
  MessagePost(area.window.handle, MsgTextWindowHide, 0, 0);
  ASSERT_TRUE(TextVisibleBecomes(0));
  Listening();
  area.Click(320, 240, 3);
  ASSERT_TRUE(TextVisibleBecomes(1));
  EXPECT_TRUE(StillWaitingAfter(200));
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(environment.save_enabled, 1);
}

// With the popup menu in place a right click is counted and opens the menu, and no wait sees it:
// neither the click wait nor, by default, the hidden text window.
TEST_F(KeyWaitTest, WithThePopupMenuARightClickOpensItAndEndsNoWait) {
  Start("KeyWait()");
  Listening();
  testing::internal::CaptureStderr();
  const int32_t right_before = area.window.right_button.count;
  area.Click(320, 240, 3);
  TestEventFence();
  MessagePost(area.window.handle, MsgTextWindowHide, 0, 0);
  ASSERT_TRUE(TextVisibleBecomes(0));
  Listening();
  area.Click(320, 240, 3);
  TestEventFence();
  EXPECT_TRUE(StillWaitingAfter(100));
  {
    RecursiveLockGuard guard(RenderLockGet());
    EXPECT_EQ(text.text_layer->visible, 0);
  }
  const std::string lines = testing::internal::GetCapturedStderr();
  size_t menus = 0;
  for (size_t at = lines.find("popupmenu\tnone\n"); at != std::string::npos;
       at = lines.find("popupmenu\tnone\n", at + 1)) {
    ++menus;
  }
  EXPECT_EQ(menus, 2u) << lines;
  EXPECT_EQ(area.window.right_button.count, right_before + 2);
  area.Click(320, 240);  // shows the text again
  ASSERT_TRUE(TextVisibleBecomes(1));
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
}

TEST_F(KeyWaitTest, ARightClickRunsTheSubMenuScriptThenTheWaitAgain) {
  folder.Write("menu.txt", std::string_view("Flag[1] = Flag[1] + 1\nsin(1, Flag[1])\n"));
  Start("SubMenuScript(\"menu.txt\")\nSubMenuEnableMode(1)\nKeyWait()");
  Listening();
  area.Click(320, 240, 3);
  ASSERT_TRUE(area.PumpUntil([&] { return AreaKit::Mark(1) == 1; }));
  Listening();  // the wait again, once the menu returned
  EXPECT_TRUE(area.Running());
  area.Click(320, 240);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(text.context->flags[1], 1);
}

// The menu save finds the game thread standing still in the wait, so it need not wait for it;
// a wait that ends while the save runs holds before it goes on.
TEST_F(KeyWaitTest, AMenuSaveDuringTheWaitSavesAtOnceAndTheWaitHoldsUntilItEnds) {
  environment.save_enabled = 1;
  area.window.context = text.context.get();
  area.window.TitleSet("Scene 2");
  Start("Flag[5] = 7\nKeyWait()\nsin(1, 1)");
  Listening();
  EXPECT_GT(text.context->standing_still.load(), 0);
  {
    MessageBoxCapture boxes("ok");
    MessageSend(area.window.handle, WM_COMMAND, kMenuSaveSlotFirst + 1, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "セーブします。よろしいですか？");
  }
  EXPECT_EQ(SavedFlag(1, 5), 7);
  const std::unique_ptr<SaveFile> saved = SaveDataSlotParse(1);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->comment1, "Scene 2");

  text.context->run_gate.Reset();
  area.Click(320, 240);
  ASSERT_TRUE(area.PumpUntil([&] {
    for (WindowWaiter* waiter : area.window.waiters.Snapshot()) {
      if (waiter != nullptr) return false;
    }
    return true;
  }));
  EXPECT_TRUE(StillWaitingAfter(100));
  EXPECT_EQ(AreaKit::Mark(1), 0);
  text.context->run_gate.Set();
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(AreaKit::Mark(1), 1);
}

TEST_F(KeyWaitTest, ClosingTheWindowAsksAndOnlyOkEndsTheWaitAndTheGame) {
  Start("KeyWait()");
  Listening();
  {
    MessageBoxCapture boxes("cancel");
    area.Key("Escape");
    TestEventFence();  // the close that Escape posted
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "終了します。よろしいですか？");
  }
  EXPECT_TRUE(StillWaitingAfter(100));
  EXPECT_EQ(environment.quit_request, 0);
  MessageBoxCapture boxes("ok");
  const uint32_t closed = TickCountGet();
  TestWindowClosePush(area.window.handle);
  ASSERT_TRUE(area.Finish());
  EXPECT_LT(TickCountGet() - closed, 1000u);
  EXPECT_FALSE(Done());  // the quit request ended the run before the next instruction
}

}  // namespace
}  // namespace tarn
