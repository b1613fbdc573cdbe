// Waits on input-area lists on a game thread while this thread, the UI thread, feeds real window
// events through the test seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "interaction/area_params.h"
#include "interaction/input_area.h"
#include "platform/audio_mixer.h"
#include "script/area_record.h"
#include "sound/disk_audio_capture.h"
#include "sound/sound_lock.h"
#include "sound/sound_object.h"
#include "sound/sound_system.h"
#include "support/area_kit.h"
#include "support/temp_game_folder.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

// Makes a 20 by 20 pixel button: the right and bottom edges are inclusive, so left 100 gives 100
// to 119. The sprites are placed at the same corner as the rectangle.
AreaRecord ButtonRecord(int32_t left, int32_t top) {
  AreaRecord record;
  // Layer, rectangle, source layer, sprite position, normal red, hover green, third blue.
  const int32_t words[] = {kAreaKitDisplayLayer,
                           left,
                           top,
                           left + 19,
                           top + 19,
                           kAreaKitSourceLayer,
                           left,
                           top,
                           0,
                           1,
                           2};
  AreaParamsParse(record, "test", words);
  return record;
}

class InputAreaWaitTest : public testing::Test {
 protected:
  AreaKit kit;
  std::vector<Sprite*> sprites;
  // Written on the game thread and read by the test, hence atomic. The start value -100 is none of
  // the area ids used here, so a wait that never stored its result shows up.
  std::atomic<int32_t> id{-100};
};

TEST_F(InputAreaWaitTest, AClickOnAnAreaEndsTheWaitWithItsId) {
  InputAreaList list(kit.window);
  ASSERT_NE(InputAreaAdd(ButtonRecord(100, 100), 1, 0, 0, *kit.context, list, sprites, 0), nullptr);
  ASSERT_NE(InputAreaAdd(ButtonRecord(200, 100), 2, 0, 0, *kit.context, list, sprites, 0), nullptr);
  // Each area adds three sprites, one per pattern, so two areas give six.
  EXPECT_EQ(sprites.size(), 6u);
  kit.Start([&] { id = InputAreaListWaitForever(list); });
  // Events reach the list only while it is registered with the window, so the clicks must not be
  // sent before this succeeds.
  ASSERT_TRUE(kit.WaiterRegistered());
  // x 150 lies between the buttons at 100 to 119 and 200 to 219, so the wait must go on until the
  // second click.
  kit.Click(150, 150);  // beside both
  kit.Click(205, 110);
  ASSERT_TRUE(kit.Finish());
  EXPECT_EQ(id, 2);
  EXPECT_EQ(list.wait_result, kWaitSignalled);
}

TEST_F(InputAreaWaitTest, ATimeOutGivesTheHoveredIdAndAWakeUpGivesNone) {
  InputAreaList list(kit.window);
  InputAreaAdd(ButtonRecord(100, 100), 1, 0, 0, *kit.context, list, sprites, 0);
  // The pointer is placed before the wait starts and does not move during the 200 ms, yet the
  // time-out still reports the area under it.
  kit.Move(105, 105);
  kit.Start([&] { id = InputAreaListWait(list, 200); });
  ASSERT_TRUE(kit.Finish());
  EXPECT_EQ(id, 1);
  EXPECT_EQ(list.wait_result, kWaitTimedOut);

  // The list is used again with the pointer still over area 1, so kNoArea comes from the wake-up
  // and not from a missing hover.
  kit.Start([&] { id = InputAreaListWaitForever(list); });
  ASSERT_TRUE(kit.WaiterRegistered());
  WindowWaitersWake(kit.window);
  ASSERT_TRUE(kit.Finish());
  EXPECT_EQ(id, kNoArea);
  EXPECT_EQ(list.woken, 1);
  // A wake-up counts as signalled, just like a click on an area; woken is what tells the two
  // apart.
  EXPECT_EQ(list.wait_result, kWaitSignalled);
}

TEST_F(InputAreaWaitTest, HoverShowsTheHoverPatternInTheComposedFrame) {
  InputAreaList list(kit.window);
  InputAreaAdd(ButtonRecord(100, 100), 1, 0, 0, *kit.context, list, sprites, 0);
  // The fourth argument, 1 here, makes the area disabled.
  InputArea* disabled =
      InputAreaAdd(ButtonRecord(200, 100), 2, 0, 1, *kit.context, list, sprites, 0);
  ASSERT_NE(disabled, nullptr);
  kit.Start([&] { id = InputAreaListWaitForever(list); });
  ASSERT_TRUE(kit.WaiterRegistered());
  EXPECT_EQ(kit.PixelAt(110, 110), kAreaKitRed);
  EXPECT_EQ(kit.PixelAt(210, 110), kAreaKitBlue);  // disabled: the third pattern
  kit.Move(110, 110);
  EXPECT_EQ(kit.PixelAt(110, 110), kAreaKitGreen);
  kit.Move(300, 300);  // the current area stays without deselect on leave
  EXPECT_EQ(kit.PixelAt(110, 110), kAreaKitGreen);
  // Had this click chosen area 2, the wait would have returned 2 instead of kNoArea.
  kit.Click(210, 110);  // disabled: chooses nothing
  WindowWaitersWake(kit.window);
  ASSERT_TRUE(kit.Finish());
  EXPECT_EQ(id, kNoArea);
  // The display layer's sprites are changed under the render lock. The guard is local to the test
  // body, so it is released before the fixture is torn down.
  RecursiveLockGuard guard(RenderLockGet());
  for (Sprite* sprite : sprites) EXPECT_TRUE(SpriteRemove(*kit.display, sprite));
}

// The pointer coming over an area plays the area's hover sound: it is heard in the output.
TEST_F(InputAreaWaitTest, TheHoverSoundIsHeardWhenThePointerComesOver) {
  TempGameFolder folder;
  // Every sample has the value 8000, so the sound can be recognized in the captured output by that
  // number alone.
  folder.Write("hover.wav", WaveImageBuild({}, WavePcmConstant(4410, 2, 8000)));
  AudioMixerClose();
  DiskAudioCapture capture(false);
  ASSERT_TRUE(SoundSystemStart(kSoundModeDirectSound));
  capture.Sync();
  SoundManager& manager = kit.context->sound_manager;
  SoundObject* sound = nullptr;
  {
    // The lock covers only the creation; the scope ends before the file is loaded.
    SoundLockGuard guard(SoundLock());
    sound = manager.SoundCreate(900);
  }
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(sound->Load("hover.wav"));
  AreaRecord record = ButtonRecord(100, 100);
  record.words[kAreaHoverSound] = 900;
  // The other tests give the list no sound manager; this one needs it so that the hover sound can
  // be played.
  InputAreaList list(kit.window, &manager);
  ASSERT_NE(InputAreaAdd(record, 1, 0, 0, *kit.context, list, sprites, 0), nullptr);
  kit.Start([&] { id = InputAreaListWaitForever(list); });
  ASSERT_TRUE(kit.WaiterRegistered());
  // Marks the output position just before the pointer moves, counted in stereo frames.
  const uint64_t before = capture.At([] {});
  kit.Move(110, 110);
  const std::vector<int16_t> output = capture.Output(before + 44100);
  // Two samples make a frame, so the search starts at before * 2: for frame 1000 that is sample
  // 2000. Anything output before the move is left out.
  EXPECT_NE(std::find(output.begin() + before * 2, output.end(), 8000), output.end());
  WindowWaitersWake(kit.window);
  ASSERT_TRUE(kit.Finish());
  {
    // Sprites and sounds are released in separate scopes, so the render lock and the sound lock
    // are not held together and neither is held while the sound system stops.
    RecursiveLockGuard guard(RenderLockGet());
    for (Sprite* shown : sprites) SpriteRemove(*kit.display, shown);
  }
  {
    SoundLockGuard guard(SoundLock());
    manager.Clear();
  }
  DirectSoundStop();
  // The sound mode belongs to the whole process, so it is put back for the tests that follow.
  SoundSystemStart(kSoundModePlaySound);
}

TEST_F(InputAreaWaitTest, ARecordWithoutItsLayerOrDefinitionGivesNoArea) {
  InputAreaList list(kit.window);
  AreaRecord hidden = ButtonRecord(0, 0);
  kit.display->visible = 0;
  EXPECT_EQ(InputAreaAdd(hidden, 1, 0, 0, *kit.context, list, sprites, 0), nullptr);
  kit.display->visible = 1;
  // A record that was never parsed has no definition and gives no area.
  AreaRecord undefined;
  EXPECT_EQ(InputAreaAdd(undefined, 1, 0, 0, *kit.context, list, sprites, 0), nullptr);
  AreaRecord elsewhere = ButtonRecord(0, 0);
  elsewhere.words[kAreaLayer] = 99;
  EXPECT_EQ(InputAreaAdd(elsewhere, 1, 0, 0, *kit.context, list, sprites, 0), nullptr);
  // A missing source layer or pattern gives an area without those sprites.
  AreaRecord no_pictures = ButtonRecord(0, 0);
  no_pictures.words[kAreaSourceLayer] = 98;
  EXPECT_NE(InputAreaAdd(no_pictures, 1, 0, 0, *kit.context, list, sprites, 0), nullptr);
  AreaRecord bad_pattern = ButtonRecord(0, 0);
  bad_pattern.words[kAreaHoverPattern] = 7;
  // The last argument makes this an indicator. Pattern 7 does not exist, so only the hover sprite
  // is absent: the two sprites counted below are this area's others, and the area without a source
  // layer added none.
  InputArea* area = InputAreaAdd(bad_pattern, 2, 0, 0, *kit.context, list, sprites, 1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->type, kInputAreaIndicator);
  EXPECT_EQ(area->hover_sprite, nullptr);
  EXPECT_EQ(sprites.size(), 2u);
  RecursiveLockGuard guard(RenderLockGet());
  for (Sprite* sprite : sprites) SpriteRemove(*kit.display, sprite);
}

}  // namespace
}  // namespace tarn
