/*
 * Checks that volumes in thousandths reach the mixer's lines, first through direct calls and then
 * through the dialog that the game window opens. The second test proves it by the samples of a
 * constant sound. Line levels are shared by the process and outlast the mixer, so both tests set
 * the wave line back to its maximum.
 */
#include "sound/volume_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/dialog.h"
#include "platform/win_constants.h"
#include "shell/game_window.h"
#include "shell/window_messages.h"
#include "sound/disk_audio_capture.h"
#include "sound/mixer_line.h"

namespace tarn {
namespace {

TEST(MixerLine, VolumeIsTheShareOfTheRangeInThousandths) {
  ASSERT_TRUE(AudioMixerOpen("dummy"));
  MixerLine line;
  ASSERT_TRUE(MixerLineFind(line, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT));
  struct Case {
    uint32_t minimum, maximum, value, volume;
  };
  // The value's share of the range, rounded down: 32767 * 1000 / 65535 is 499.98, so 499. An empty
  // range such as 100 to 100 gives 0 instead of a division by zero.
  for (const Case& c : {Case{0, 65535, 32767, 499}, Case{0, 65535, 65535, 1000},
                        Case{0, 65535, 0, 0}, Case{100, 100, 100, 0}}) {
    line.minimum = c.minimum;
    line.maximum = c.maximum;
    AudioMixerLineSet(AudioMixerLine::Wave, c.value);
    EXPECT_EQ(MixerLineVolumeGet(line), c.volume) << c.value << " of " << c.maximum;
  }
  // Found again to get the real range back, as the last case left 100 to 100. Then 250 thousandths
  // of 65535 is 16383.75, stored as 16383.
  ASSERT_TRUE(MixerLineFind(line, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT));
  MixerLineVolumeSet(line, 250);
  EXPECT_EQ(AudioMixerLineGet(AudioMixerLine::Wave), 16383u);
  AudioMixerLineSet(AudioMixerLine::Wave, kAudioMixerLineMax);
  // Not valid without the mixer or for another kind of line: 0, and setting changes nothing.
  EXPECT_FALSE(MixerLineFind(line, 0x1004));
  AudioMixerClose();
  EXPECT_FALSE(MixerLineFind(line, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC));
  EXPECT_EQ(MixerLineVolumeGet(line), 0u);
  MixerLineVolumeSet(line, 10);
  EXPECT_EQ(AudioMixerLineGet(AudioMixerLine::CompactDisc), kAudioMixerLineMax);
}

// The game window's message opens the dialog; its wave trackbar moved to 250 turns a constant
// 16000 sound down to a quarter.
TEST(VolumeDialog, WaveTrackbarSetsTheWaveLine) {
  DiskAudioCapture capture;
  constexpr int16_t kLevel = 16000;
  auto sound = DiskAudioCapture::ConstantBuffer(kLevel, 4096);
  ASSERT_NE(sound, nullptr);
  const uint64_t full = capture.At([&] { sound->Play(true); });
  EXPECT_EQ(capture.Output(full + 2048)[(full + 2047) * 2], kLevel);
  // Scripts the dialog's answer: control 1001 is set to 250, then OK is pressed. The reset makes
  // the queue take up the new script.
  setenv("TARN_DIALOG", ("1001=250," + std::to_string(IDOK)).c_str(), 1);
  DialogQueueReset();
  ::testing::internal::CaptureStderr();
  // The dialog has been answered by the time the window procedure returns, so the frame given is
  // the first at the new level.
  const uint64_t quarter =
      capture.At([] { GameWindowProc(GameWindowGet(), kNoWindow, MsgVolumeDialog, 0, 0); });
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("dialog\t音量設定\t1\n"),
            std::string::npos);
  // Unset before the reset, so that no later dialog gets this answer.
  unsetenv("TARN_DIALOG");
  DialogQueueReset();
  EXPECT_EQ(AudioMixerLineGet(AudioMixerLine::Wave), 16383u);
  EXPECT_EQ(AudioMixerLineGet(AudioMixerLine::CompactDisc), kAudioMixerLineMax);
  const std::vector<int16_t> output = capture.Output(quarter + 2048);
  // 16000 * 16383 / 65535 is 3999.8, cut to 3999. The first left sample and the last right one
  // show that both channels change at once and hold.
  EXPECT_EQ(output[quarter * 2], kLevel * 16383 / 65535);
  EXPECT_EQ(output[(quarter + 2047) * 2 + 1], kLevel * 16383 / 65535);
  AudioMixerLineSet(AudioMixerLine::Wave, kAudioMixerLineMax);
}

}  // namespace
}  // namespace tarn
