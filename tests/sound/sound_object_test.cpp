/*
 * Checks how sounds are loaded, mixed, faded and stopped in the DirectSound, DirectMusic and
 * PlaySound modes, largely by the samples that reach the output. A capture runs a step and gives
 * the output frame at which it took effect; the test then looks at the samples from that frame on.
 * The mode, the volume curve, the archive set and the mixer are shared by the whole process, so a
 * change has to be undone before the next test. Sounds are created after the mode is started,
 * since it decides their class, and their manager goes before the driver stops.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shell/archive.h"
#include "sound/direct_music_object.h"
#include "sound/direct_sound_object.h"
#include "sound/disk_audio_capture.h"
#include "sound/sound_lock.h"
#include "sound/sound_manager.h"
#include "sound/sound_system.h"
#include "sound/sound_timer_thread.h"
#include "support/archive_writer.h"
#include "support/temp_game_folder.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

constexpr uint32_t kToneFrames = 4410;
constexpr int kToneAmplitude = 16000;

TEST(SoundVolumeAttenuation, FollowsTheConfiguredCurve) {
  struct Case {
    int32_t type, heard, attenuation;
  };
  // Type 0 fits (heard - 1000) * 10, so 500 gives -5000. Type 1 fits 10000 / 3 * log10(heard /
  // 1000), so 500 gives -1003.4, cut to -1003, and 1 gives the floor of -10000. 0 has no logarithm
  // and gets the floor as well. An unknown type such as 7 follows the curve of type 1.
  for (Case c : {Case{0, 1000, 0}, Case{0, 500, -5000}, Case{0, 1, -9990}, Case{0, 0, -10000},
                 Case{1, 1000, 0}, Case{1, 500, -1003}, Case{1, 1, -10000}, Case{1, 0, -10000},
                 Case{7, 500, -1003}}) {
    SoundVolumeTypeSet(c.type);
    EXPECT_EQ(SoundVolumeAttenuation(c.heard), c.attenuation) << c.type << " " << c.heard;
  }
  SoundVolumeTypeSet(0);
}

// Sounds through the mixer on the disk driver, in a game folder of WAVE files.
class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("tone.wav", WaveImageBuild({}, tone));
    folder.Write("short.wav", WaveImageBuild({}, WavePcmConstant(441, 2, 1000)));
    ASSERT_TRUE(SoundSystemStart(kSoundModeDirectSound));
    ASSERT_EQ(SoundModeGet(), kSoundModeDirectSound);
    capture.Sync();
  }
  void TearDown() override {
    // The manager goes first, while the device its sounds play on still exists. The mixer is
    // closed last, because starting PlaySound mode can open it again.
    manager.reset();
    DirectSoundStop();
    SoundSystemStart(kSoundModePlaySound);
    AudioMixerClose();
    SoundVolumeTypeSet(0);
  }

  // A sound that only the test ticks.
  DirectSoundObject* Load(int32_t id, const std::string& name) {
    SoundObject* sound = manager->SoundCreate(id);
    // A created sound leaves the manager to the timer thread. Taking it off after each creation
    // makes the Tick calls of a test the only ones, so fades can be counted in exact steps.
    SoundTimerUnregister(manager.get());
    // The result is dropped on purpose: tests of missing and broken files come through here too
    // and look at the buffer instead.
    sound->Load(name);
    // The cast is unchecked. It holds because SetUp has asserted the DirectSound mode.
    return static_cast<DirectSoundObject*>(sound);
  }
  int PeakOfPlay(DirectSoundObject* sound, bool loop) {
    uint64_t start = capture.At([&] { sound->Play(loop); });
    // The window is as long as the tone. A looping play therefore passes every sample of it once,
    // even when it goes on from the position where an earlier Stop left it.
    int peak =
        DiskAudioCapture::Peak(capture.Output(start + kToneFrames), start, start + kToneFrames);
    sound->Stop();
    return peak;
  }

  std::string tone = WavePcmSine(kToneFrames, 441, kToneAmplitude);
  TempGameFolder folder;
  DiskAudioCapture capture{false};
  std::unique_ptr<SoundManager> manager = std::make_unique<SoundManager>();
};

TEST_F(DirectSoundTest, HeardAtTheGroupScaledVolume) {
  DirectSoundObject* sound = Load(5, "TONE.WAV");
  ASSERT_NE(sound->buffer, nullptr);
  EXPECT_NEAR(PeakOfPlay(sound, true), kToneAmplitude, 2);

  // Sound 5 lies in the range 1 to 10, so group 0 at 500 of 1000 halves its heard volume.
  manager->GroupRangeSet(0, 1, 10);
  manager->GroupVolumeSet(0, 500);
  SoundVolumeTypeSet(1);
  // No tick runs between the change of curve and Play, so Play has to work out the attenuation
  // itself. In hundredths of a decibel -1003 is a gain of about 0.315, a peak near 5042; the -5000
  // of type 0 below leaves only about 51.
  EXPECT_NEAR(PeakOfPlay(sound, true), kToneAmplitude * AudioVolumeGain(-1003), 2);
  SoundVolumeTypeSet(0);
  EXPECT_NEAR(PeakOfPlay(sound, true), kToneAmplitude * AudioVolumeGain(-5000), 2);

  manager->GroupSilentSet(0, 1);
  EXPECT_EQ(PeakOfPlay(sound, true), 0);
}

TEST_F(DirectSoundTest, StatusEndAndResume) {
  DirectSoundObject* looped = Load(1, "tone.wav");
  looped->Play(true);
  EXPECT_EQ(looped->StatusGet(), kSoundStatusLooping);
  looped->Stop();
  EXPECT_EQ(looped->StatusGet(), kSoundStatusStopped);
  // Named only (as a load restores it): the first Play loads it.
  looped->NameSet("tone.wav");
  // Setting the name has dropped the buffer of the first load.
  EXPECT_EQ(looped->buffer, nullptr);
  looped->Play(true);
  EXPECT_EQ(looped->StatusGet(), kSoundStatusLooping);
  looped->Pause();
  EXPECT_EQ(looped->StatusGet(), kSoundStatusStopped);
  // Pause clears the playing flag, unlike a sound that runs out by itself.
  EXPECT_EQ(looped->playing, 0);

  DirectSoundObject* once = Load(2, "short.wav");
  uint64_t start = capture.At([&] { once->Play(false); });
  EXPECT_EQ(once->StatusGet(), kSoundStatusPlaying);
  // The wait goes 2048 frames past the 441 of the sound, so that its end has been mixed before the
  // status is asked for.
  capture.Output(start + 441 + 2048);
  EXPECT_EQ(once->StatusGet(), kSoundStatusStopped);
  // It ended by itself: the playing flag stays.
  EXPECT_EQ(once->playing, 1);

  // Play after Stop goes on where it stopped.
  DirectSoundObject* tone_sound = Load(3, "tone.wav");
  start = capture.At([&] { tone_sound->Play(false); });
  capture.Output(start + 1500);
  tone_sound->Stop();
  uint32_t position = 0;
  // Read after Stop, when the position no longer moves. It counts bytes, and a stereo frame of 16
  // bits has 4 of them: byte 6000 is frame 1500.
  tone_sound->buffer->PositionGet(&position, nullptr);
  ASSERT_GT(position, 0u);
  uint64_t frame = position / 4;
  start = capture.At([&] { tone_sound->Play(false); });
  std::vector<int16_t> out = capture.Output(start + 1);
  // The left sample, low byte first. The bytes go through uint8_t because a negative char would
  // spread its sign over the high byte: 0x80 and 0x3E have to give 0x3E80, which is 16000.
  int16_t expected = int16_t(uint8_t(tone[frame * 4]) | uint8_t(tone[frame * 4 + 1]) << 8);
  EXPECT_NEAR(out[start * 2], expected, 2);
}

TEST_F(DirectSoundTest, MissingFilesGiveSilentSlots) {
  DirectSoundObject* missing = Load(4, "nothing.wav");
  EXPECT_EQ(missing->buffer, nullptr);
  // Playing a slot without a buffer counts as success, though nothing sounds and the status stays
  // stopped.
  EXPECT_TRUE(missing->Play(false));
  EXPECT_EQ(missing->StatusGet(), kSoundStatusStopped);
  // The length is given because the text holds zero bytes. The RIFF and WAVE marks are right, but
  // no format or samples follow, so the load has to give up without a buffer.
  folder.Write("junk.wav", std::string("RIFF\x10\0\0\0WAVEjunkjunk", 20));
  EXPECT_FALSE(Load(6, "junk.wav")->buffer);
  // Sound 0 is never played by this class.
  EXPECT_FALSE(Load(0, "tone.wav")->buffer);
}

TEST_F(DirectSoundTest, ArchivesComeBeforePlainFiles) {
  std::string archived = WaveImageBuild({}, WavePcmConstant(10, 2, 5));
  std::vector<uint8_t> archive =
      ArchiveBuild({{"SE\\tone.wav", std::vector<uint8_t>(archived.begin(), archived.end())}});
  folder.Write("bs01.dat", archive);
  folder.Write("se/tone.wav", WaveImageBuild({}, tone));
  // The archive was written after the sound system started, so the set has to be looked up anew.
  ArchiveSetReset();
  // Ten stereo frames are 40 bytes, so the archived file was taken; the plain one of the same path
  // has 17640. Case makes no difference to the match. Without the folder in its name, the next
  // load finds the plain file.
  EXPECT_EQ(Load(1, "se\\TONE.wav")->data.size(), 40u);
  EXPECT_EQ(Load(2, "tone.wav")->data.size(), kToneFrames * 4);
  // The file's own bytes, without the zero the archive adds after them.
  EXPECT_EQ(SoundFileRead("se\\tone.wav"), std::vector<uint8_t>(archived.begin(), archived.end()));
  // Drops what was found in this folder, so that the next test does not look for its sounds there.
  ArchiveSetReset();
}

TEST_F(DirectSoundTest, FileListsJoinWholeFrames) {
  // 6 bytes: one and a half stereo frames. Cut to the frame, the next part keeps its channels.
  std::string first =
      WavePcmConstant(1, 1, 1000) + WavePcmConstant(1, 1, -1000) + WavePcmConstant(1, 1, 1000);
  std::string second;
  for (int i = 0; i < 3; ++i) second += WavePcmConstant(1, 1, 2000) + WavePcmConstant(1, 1, -2000);
  folder.Write("a.wav", WaveImageBuild({}, first));
  folder.Write("b.wav", WaveImageBuild({}, second));
  DirectSoundObject* joined = Load(7, "a.wav\tb.wav");
  // The first part keeps 4 of its 6 bytes and the second adds 12. Uncut, the spare 1000 would take
  // the left place of the second frame and push 2000 into the right, which the sign checks below
  // would catch.
  ASSERT_EQ(joined->data.size(), 16u);
  for (size_t frame = 0; frame < 4; ++frame) {
    auto left = int16_t(joined->data[frame * 4] | joined->data[frame * 4 + 1] << 8);
    auto right = int16_t(joined->data[frame * 4 + 2] | joined->data[frame * 4 + 3] << 8);
    EXPECT_GT(left, 0) << frame;
    EXPECT_LT(right, 0) << frame;
  }
  // A part that is missing is left out.
  DirectSoundObject* alone = Load(8, "a.wav\tmissing.wav");
  // The cut to whole frames is made for a part that ends up alone, too.
  EXPECT_EQ(alone->data.size(), 4u);
  EXPECT_NE(alone->buffer, nullptr);
}

TEST_F(DirectSoundTest, OneShotRingHoldsTenSounds) {
  // Thirty seconds long, so no copy runs out during the test and the peak counts the copies that
  // sound, 1000 for each.
  folder.Write("hover.wav", WaveImageBuild({}, WavePcmConstant(44100 * 30, 2, 1000)));
  DirectSoundObject* hover = Load(20, "hover.wav");
  // All ten start on one frame, however long their loads take.
  uint64_t start = capture.At([&] {
    for (int i = 0; i < 10; ++i) SoundOneShotPlay(*hover);
  });
  EXPECT_EQ(DiskAudioCapture::Peak(capture.Output(start + 100), start, start + 100), 10000);
  // The eleventh takes the first one's place.
  start = capture.At([&] { SoundOneShotPlay(*hover); });
  // Had the eleventh been added to the others, the peak would be 11000.
  EXPECT_EQ(DiskAudioCapture::Peak(capture.Output(start + 100), start, start + 100), 10000);
  // The copies are scaled by the groups of the copied id.
  start = capture.At([&] {
    manager->GroupRangeSet(3, 20, 20);
    manager->GroupSilentSet(3, 1);
    // Ten plays replace the whole ring. A single copy left from before would still add its 1000.
    for (int i = 0; i < 10; ++i) SoundOneShotPlay(*hover);
  });
  EXPECT_EQ(DiskAudioCapture::Peak(capture.Output(start + 100), start, start + 100), 0);
  // The ring plays copies; the sound handed in never starts itself.
  EXPECT_EQ(hover->StatusGet(), kSoundStatusStopped);
}

TEST_F(DirectSoundTest, VoiceRestrainLowersAndRaisesTheTargetGroups) {
  std::string voice_pcm = WavePcmConstant(44100 * 30, 2, 100);
  folder.Write("voice.wav", WaveImageBuild({}, voice_pcm));
  manager->GroupRangeSet(1, 100, 199);  // voices
  manager->GroupRangeSet(2, 1, 10);     // music
  // Names group 1 as the one whose sounds count as voices.
  const int32_t history[] = {1};
  manager->HistorySoundGroupSet(history);
  manager->RestrainTargetSet(300, 2, kSoundGroupNone);

  // A looping sound of a voice group is no voice.
  DirectSoundObject* looped = Load(150, "voice.wav");
  looped->Play(true);
  for (int i = 0; i < 5; ++i) manager->Tick(10);
  EXPECT_EQ(manager->GroupVolumeGet(2), 1000);
  looped->Stop();

  DirectSoundObject* voice = Load(100, "voice.wav");
  voice->Play(false);
  manager->Tick(10);
  // The first tick that finds the voice starts the fade: from 1000 to 300 in 200 ms is -3.5 per
  // ms. The 25 ticks below make 250 ms, enough to finish it and clear the step.
  EXPECT_EQ(manager->Group(2)->fade_step, -3.5);
  for (int i = 0; i < 25; ++i) manager->Tick(10);
  EXPECT_EQ(manager->GroupVolumeGet(2), 300);
  EXPECT_EQ(manager->Group(2)->fade_step, 0.0);

  voice->Stop();
  manager->Tick(10);
  // The way back up takes 500 ms, so 700 / 500 is 1.4 per ms, and 55 ticks cover it.
  EXPECT_DOUBLE_EQ(manager->Group(2)->fade_step, 700.0 / 500);
  for (int i = 0; i < 55; ++i) manager->Tick(10);
  EXPECT_EQ(manager->GroupVolumeGet(2), 1000);

  // A script fade on the target is never cut short: the restrain waits for its end.
  manager->GroupVolumeSetToFade(2, 800, 100);
  voice->Play(false);
  for (int i = 0; i < 10; ++i) manager->Tick(10);
  EXPECT_DOUBLE_EQ(manager->Group(2)->fade_step, -2.0);
  EXPECT_EQ(manager->GroupVolumeGet(2), 800);
  // The tenth tick reached 800 but left the step set; this one clears it. Only the next finds the
  // group free and aims it at 300.
  manager->Tick(10);
  EXPECT_EQ(manager->Group(2)->fade_step, 0.0);
  EXPECT_EQ(manager->GroupVolumeGet(2), 800);
  manager->Tick(10);
  EXPECT_EQ(manager->Group(2)->fade_target, 300);

  // Turned off while lowered: the group stays where it is.
  for (int i = 0; i < 25; ++i) manager->Tick(10);
  // A target of 1000 is full volume, which turns the restrain off. The 60 ticks below last longer
  // than the 500 ms of a rise, so a rise that had started would show.
  manager->RestrainTargetSet(1000, 2, kSoundGroupNone);
  voice->Stop();
  for (int i = 0; i < 60; ++i) manager->Tick(10);
  EXPECT_EQ(manager->GroupVolumeGet(2), 300);
}

TEST_F(DirectSoundTest, StopToFadeIsHeardWhileTheCallerHoldsTheSoundLock) {
  SoundObject* sound = manager->SoundCreate(9);  // ticked by the timer thread
  sound->Load("tone.wav");
  sound->Play(true);
  sound->VolumeSet(800);
  // Waits until the tone has been heard for a while, so that the fade starts from a sounding
  // buffer.
  capture.Output(capture.At([] {}) + 2048);

  // Held until the test ends, so StopToFade has to get through its fade without another thread
  // needing this lock.
  SoundLockGuard held(SoundLock());
  uint64_t start = capture.At([] {});
  // The fade runs on wall time, the output on the device's pace: a long fade keeps a late first
  // mix on a busy machine within the loud first tenth.
  EXPECT_TRUE(sound->StopToFade(1000));
  uint64_t end = capture.At([] {});
  EXPECT_EQ(sound->playing, 0);
  // The fade leaves the volume setting as it was, ready for the next Play.
  EXPECT_EQ(sound->volume, 800);
  EXPECT_EQ(sound->StatusGet(), kSoundStatusStopped);
  // The output moved on during the call, so StopToFade returns only after its fade and not at its
  // start.
  ASSERT_GT(end, start + 2000);

  std::vector<int16_t> out = capture.Output(end);
  uint64_t part = (end - start) / 10;
  // The linear curve drops steeply in decibels: a quarter is heard within one device period.
  int full = int(kToneAmplitude * AudioVolumeGain(-2000));
  EXPECT_GT(DiskAudioCapture::Peak(out, start, start + part), full / 4);
  EXPECT_LT(DiskAudioCapture::Peak(out, end - part, end), full / 10);

  // 0 ms stops at once.
  sound->Play(true);
  EXPECT_TRUE(sound->StopToFade(0));
  EXPECT_EQ(sound->StatusGet(), kSoundStatusStopped);
}

TEST(SoundSystem, WithoutADeviceStartsInPlaySoundModeWithTheBox) {
  TempGameFolder folder;
  folder.Write("tone.wav", WaveImageBuild({}, WavePcmConstant(100, 2, 100)));
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  // The named driver does not exist, so no device opens and the start falls back to PlaySound mode
  // after the notice.
  SoundSystemStartWithNotice();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("messagebox\t確認\tDirectSoundが使用出来ませんでした。サウンドオフにて起動しま"
                     "す\tok\tok"),
            std::string::npos)
      << err;
  EXPECT_EQ(SoundModeGet(), kSoundModePlaySound);
  EXPECT_FALSE(DirectSoundDeviceExists());

  SoundManager manager;
  SoundObject* other = manager.SoundCreate(3);
  // The file exists, but in this mode a sound other than 0 refuses to load. Sound 0 loads and
  // reports success even without a device.
  EXPECT_FALSE(other->Load("tone.wav"));
  EXPECT_FALSE(other->Play(false));
  EXPECT_EQ(other->StatusGet(), kSoundStatusStopped);
  SoundObject* zero = manager.SoundCreate(0);
  EXPECT_TRUE(zero->Load("tone.wav"));
  EXPECT_FALSE(zero->data.empty());
  EXPECT_TRUE(zero->Play(false));
  EXPECT_TRUE(zero->Stop());
}

TEST(SoundSystem, ModeRequests) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(SoundSystemStart(kSoundModePlaySound));
  EXPECT_EQ(SoundModeGet(), kSoundModePlaySound);
  // An unknown mode is refused and leaves the current one running.
  EXPECT_FALSE(SoundSystemStart(4));
  EXPECT_EQ(SoundModeGet(), kSoundModePlaySound);
  // 0 leaves the choice to the system: DirectMusic when a device opens, else PlaySound with false
  // as the result.
  EXPECT_TRUE(SoundSystemStart(0));
  EXPECT_EQ(SoundModeGet(), kSoundModeDirectMusic);
  // Stopped before the driver changes, so that the next start has to open a device again.
  DirectMusicStop();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(SoundSystemStart(kSoundModeDirectMusic));
  EXPECT_EQ(SoundModeGet(), kSoundModePlaySound);
  EXPECT_FALSE(SoundSystemStart(0));
  EXPECT_EQ(SoundModeGet(), kSoundModePlaySound);
}

// A standard MIDI file of one note: 96 ticks per quarter at the default 120 bpm, half a second.
std::string OneNoteMidi() {
  // Lengths are given because the events hold zero bytes, at which a plain C string would end.
  std::string track = std::string("\x00\x90\x3C\x64", 4) + std::string("\x60\x80\x3C\x00", 4) +
                      std::string("\x00\xFF\x2F\x00", 4);
  std::string midi = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk";
  AppendU32(midi, 0);
  // Bytes 0 to 17 are the header and the track mark, so the length sits at 18 to 21. MIDI wants
  // its high byte first: a track of 12 bytes gives 0, 0, 0, 12. The append before only makes the
  // room.
  for (int i = 3; i >= 0; --i) midi[18 + 3 - i] = char((track.size() >> (8 * i)) & 0xFF);
  return midi + track;
}

TEST(SoundSystem, MusicModePlaysMidiThroughTheSynthesiser) {
  TempGameFolder folder;
  folder.Write("note.mid", OneNoteMidi());
  folder.Write("tone.wav", WaveImageBuild({}, WavePcmConstant(441, 2, 1000)));
  DiskAudioCapture capture(false);
  ASSERT_TRUE(SoundSystemStart(kSoundModeDirectMusic));
  capture.Sync();
  {
    // The inner scope ends the manager and its sounds before DirectMusicStop takes the synthesiser
    // away.
    SoundManager manager;
    auto* music = static_cast<DirectMusicObject*>(manager.SoundCreate(1));
    SoundTimerUnregister(&manager);
    ASSERT_TRUE(music->Load("note.mid"));
    uint64_t start = capture.At([&] { EXPECT_TRUE(music->Play(false)); });
    EXPECT_EQ(music->StatusGet(), kSoundStatusPlaying);
    // Half a second of music, then the note has ended.
    std::vector<int16_t> out = capture.Output(start + 44100);
    EXPECT_GT(DiskAudioCapture::Peak(out, start, start + 22050), 100);
    // How long the note rings on is up to the synthesiser, so the end is polled for, with a limit
    // that turns a hang into a failure.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (music->StatusGet() != kSoundStatusStopped &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(music->StatusGet(), kSoundStatusStopped);

    // WAVE images play as segments too.
    SoundObject* wave = manager.SoundCreate(2);
    ASSERT_TRUE(wave->Load("tone.wav"));
    EXPECT_TRUE(wave->Play(false));
    EXPECT_EQ(wave->StatusGet(), kSoundStatusPlaying);
    wave->Stop();
    SoundObject* missing = manager.SoundCreate(3);
    // Here a missing file shows only at Play, since Load still returns true.
    EXPECT_TRUE(missing->Load("missing.mid"));
    EXPECT_FALSE(missing->Play(false));
  }
  DirectMusicStop();
  SoundSystemStart(kSoundModePlaySound);
  AudioMixerClose();
}

TEST(SoundSystem, PlaySoundModePlaysSoundZeroOnTheMixer) {
  TempGameFolder folder;
  folder.Write("zero.wav", WaveImageBuild({.channels = 1}, WavePcmConstant(4410, 1, 3000)));
  DiskAudioCapture capture(false);
  ASSERT_TRUE(SoundSystemStart(kSoundModePlaySound));
  ASSERT_TRUE(AudioMixerIsOpen());
  capture.Sync();
  {
    SoundManager manager;
    SoundObject* zero = manager.SoundCreate(0);
    SoundTimerUnregister(&manager);
    ASSERT_TRUE(zero->Load("zero.wav"));
    uint64_t start = capture.At([&] { EXPECT_TRUE(zero->Play(true)); });
    // Twice the length of the sound, so frame 8000 falls in its second round and proves the loop.
    // The odd index is the right channel: a mono sound is heard on both sides.
    std::vector<int16_t> out = capture.Output(start + 8820);
    EXPECT_EQ(DiskAudioCapture::Peak(out, start, start + 8820), 3000);
    EXPECT_EQ(out[(start + 8000) * 2 + 1], 3000);
    uint64_t stop = capture.At([&] { zero->Stop(); });
    EXPECT_EQ(DiskAudioCapture::Peak(capture.Output(stop + 2000), stop, stop + 2000), 0);
  }
  AudioMixerClose();
}

}  // namespace
}  // namespace tarn
