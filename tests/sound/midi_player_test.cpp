/*
 * Plays small MIDI files built in memory and judges the result from the mixed audio that the disk
 * capture records. A test marks a frame number, makes its call, then asks for the output up to a
 * later frame and looks at peaks between the two. Both tests share the process's one music player,
 * so each ends by stopping it.
 */
#include "sound/midi_player.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/midi_synth.h"
#include "sound/disk_audio_capture.h"
#include "support/midi_file_builder.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

constexpr uint64_t kSecond = 44100;
constexpr uint64_t kPeriod = 1024;  // the device's period
constexpr int kHeard = 2000;
constexpr int kQuiet = 100;

// One note of 0.2 s in music 1 s long.
std::string OneNoteFile() {
  return MidiFileBuild({{0, 192, 69}}, 2 * kMidiTestDivision);
}

// Output holds interleaved stereo, so frame n has its left sample at index 2n, and that channel
// alone is tested. With nothing loud the result is UINT64_MAX, which fails the caller's upper
// bound.
uint64_t FirstLoud(const std::vector<int16_t>& output, uint64_t from) {
  for (uint64_t frame = from; frame * 2 < output.size(); ++frame) {
    if (std::abs(output[frame * 2]) > kHeard) return frame;
  }
  return UINT64_MAX;
}

TEST(MidiPlayer, RepeatsAtItsLengthUntilStopped) {
  TempGameFolder folder;
  folder.Write("one.mid", OneNoteFile());
  DiskAudioCapture capture;
  capture.Sync();
  // Music is on neither mixer line.
  AudioMixerLineSet(AudioMixerLine::Wave, 0);
  // The mixer's lock is never held around MidiPlay: the music's own lock comes first.
  const uint64_t mark = capture.At([] {});
  EXPECT_TRUE(MidiPlay("one.mid"));
  std::vector<int16_t> output = capture.Output(mark + 3 * kSecond);
  const uint64_t start = FirstLoud(output, mark);
  ASSERT_LT(start, mark + kSecond);
  EXPECT_LT(DiskAudioCapture::Peak(output, start + kSecond * 85 / 100, start + kSecond * 99 / 100),
            kQuiet);
  // The search starts half a second in, past the end of the 0.2 s note, so what it finds is the
  // second pass.
  const uint64_t repeat = FirstLoud(output, start + kSecond / 2);
  EXPECT_NEAR(double(repeat), double(start + kSecond), double(kPeriod));
  // Stopped: no later pass comes.
  EXPECT_TRUE(MidiStop());
  const uint64_t stop = capture.At([] {});
  output = capture.Output(stop + kSecond + kSecond / 2);
  EXPECT_LE(DiskAudioCapture::Peak(output, stop + kPeriod, stop + kSecond + kSecond / 2), 8);
  AudioMixerLineSet(AudioMixerLine::Wave, kAudioMixerLineMax);
}

// Each is refused before the synthesiser sees it; what played before stops.
TEST(MidiPlayer, RefusesBadFilesAndNamesWithSilence) {
  TempGameFolder folder;
  const std::string good = OneNoteFile();
  folder.Write("good.mid", good);
  std::string wrong_length = good;
  // In a MIDI file, bytes 4 to 7 hold the header length, 8 and 9 the format, 12 and 13 the
  // division, and 18 to 21 the first track's length. Each copy breaks one field.
  wrong_length[7] = 7;
  std::string format3 = good;
  format3[9] = 3;
  std::string zero_division = good;
  zero_division[12] = zero_division[13] = 0;
  std::string long_track = good;
  long_track[21] = char(long_track[21] + 1);
  std::string smpte = good;
  smpte[12] = char(0xE7);
  std::string no_end = good;
  no_end[no_end.size() - 2] = 0x01;  // a text event in place of the end of the track
  std::string data_byte = good;
  data_byte[25] = char(0xFF);  // the first note's velocity
  std::string huge = good;
  // One byte over the limit, with a valid file at its front.
  huge.resize(kMidiFileSizeMax + 1);
  const std::pair<std::string, std::string> bad[] = {
      {"short.mid", good.substr(0, 13)},
      {"riff.mid", "RIFF" + good.substr(4)},
      {"length.mid", wrong_length},
      {"format.mid", format3},
      {"division.mid", zero_division},
      {"track.mid", long_track},
      {"notrack.mid", good.substr(0, 14)},
      {"huge.mid", huge},
      {"smpte.mid", smpte},
      {"noend.mid", no_end},
      {"data.mid", data_byte},
  };
  folder.Write("../outside.mid", good);
  DiskAudioCapture capture;
  capture.Sync();
  std::vector<std::string> names = {"../outside.mid", "missing.mid"};
  for (const auto& [name, bytes] : bad) {
    folder.Write(name, bytes);
    names.push_back(name);
  }
  for (const std::string& name : names) {
    // The good file plays first so that the refusal has something to silence.
    ASSERT_TRUE(MidiPlay("good.mid"));
    EXPECT_FALSE(MidiPlay(name)) << name;
    const uint64_t at = capture.At([] {});
    std::vector<int16_t> output = capture.Output(at + kSecond / 2);
    EXPECT_LE(DiskAudioCapture::Peak(output, at + kPeriod, at + kSecond / 2), 8) << name;
  }
  MidiStop();
}

}  // namespace
}  // namespace tarn
