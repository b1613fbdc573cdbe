/*
 * Plays short clips made by ffmpeg through the real window, display device and mixer, once for
 * each renderer. The fixture builds the windows and device, and its Play method runs the movie on
 * one thread and the test's action on another, while the test's own thread handles window events
 * and samples presented frames. The tests then compare the sampled colours, the elapsed time, the
 * captured sound and the player's state. Player, game window, display state and environment are
 * shared by the whole process, so what a test changes there has to be put back before the next.
 */
#include "sound/movie_player.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "platform/presenter.h"
#include "platform/ui_test_seam.h"
#include "platform/win_constants.h"
#include "platform/window_system.h"
#include "shell/application_window.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/direct_sound_object.h"
#include "sound/disk_audio_capture.h"
#include "sound/sound_system.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// 0.5 s red then 0.5 s blue at 30 frames a second, 64 x 48, with a 1 kHz tone.
constexpr const char* kPictures =
    "-f lavfi -i color=c=red:s=64x48:r=30:d=0.5 -f lavfi -i color=c=blue:s=64x48:r=30:d=0.5 "
    "-filter_complex [0][1]concat=n=2:v=1:a=0[v] -map [v] -c:v mpeg1video -q:v 2";
constexpr const char* kTone = "-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=1";

// Made once per test program in the temporary folder: clip, silent, sound-only, truncated.
std::string& ClipBytes(const std::string& name) {
  // An empty entry means not made yet, so ffmpeg runs once for each name that succeeds. The
  // returned reference stays valid because adding to a std::map does not move its other elements.
  static std::map<std::string, std::string> clips;
  std::string& bytes = clips[name];
  if (!bytes.empty()) return bytes;
  // The process id keeps test programs that run at the same time from writing over each other's
  // clip.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("tarn-movie-" + std::to_string(getpid()) + "-" + name))
                               .string();
  std::string inputs;
  if (name == "clip.mpg" || name == "cut.mpg") {
    inputs = std::string(
                 "-f lavfi -i color=c=red:s=64x48:r=30:d=0.5 -f lavfi -i "
                 "color=c=blue:s=64x48:r=30:d=0.5 ") +
             kTone +
             " -filter_complex [0][1]concat=n=2:v=1:a=0[v] -map [v] -map 2 -c:v mpeg1video "
             "-q:v 2 -c:a mp2";
  } else if (name == "silent.mpg") {
    inputs = kPictures;
  } else {
    inputs = std::string(kTone) + " -c:a mp2";
  }
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y " + inputs + " -f mpeg '" + path + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  std::filesystem::remove(path);
  bytes = read.str();
  // Keeps the first two fifths of a complete clip, so the stream starts well and breaks off
  // midway.
  if (name == "cut.mpg") bytes.resize(bytes.size() * 2 / 5);
  return bytes;
}

struct Rgb {
  int r, g, b;
};

Rgb CentreOf(const PresentedFrame& frame) {
  // With -1 in each channel, a frame without pixels is near neither red nor blue.
  if (frame.pixels.empty()) return {-1, -1, -1};
  const uint32_t pixel =
      frame.pixels[size_t(frame.height / 2) * size_t(frame.width) + size_t(frame.width / 2)];
  return {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
}

// The clip is lossy, so pure red or blue comes back slightly off; 12 steps in each channel allow
// for that and still keep the two colours far apart.
bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
}

struct Played {
  bool result = false;
  double seconds = 0;
  std::vector<Rgb> colours;  // the centre of each presented frame seen, in order
};

class MoviePlayerTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The last argument, 0, leaves a value that is already set in place.
    setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    ASSERT_TRUE(UiThreadInit());
    SystemEnvironmentInitialize(environment, nullptr);
    application = ApplicationWindowCreate();
    ASSERT_NE(application, nullptr);
    // A borrowed pointer: the fixture owns the window, and TearDown clears this before the
    // fixture's members are destroyed.
    environment.application_window = application.get();
    GameWindow& window = GameWindowGet();
    window.x = window.y = 0;
    ASSERT_TRUE(window.WindowCreate());
    // Set before the device is created, so that the creation runs with the renderer under test.
    DisplayStateGet().direct3D = GetParam();
    ASSERT_TRUE(
        Direct3DDeviceCreate(window.handle, window.width, window.height, false, false, false));
    PresenterReadBackSet(true);
    for (const char* name : {"clip.mpg", "silent.mpg", "sound.mpg", "cut.mpg"}) {
      folder.Write(name, ClipBytes(name));
    }
    SoundVolumeTypeSet(0);
  }

  void TearDown() override {
    GameWindow& window = GameWindowGet();
    {
      // The device is released and the display state reset under one hold of the render lock. The
      // scope ends before the window is destroyed.
      RecursiveLockGuard guard(RenderLockGet());
      Direct3DRelease();
      DisplayState& state = DisplayStateGet();
      state.direct3D = false;
      state.gameWindow = kNoWindow;
    }
    window.WindowDestroy();
    window.cursor_hidden = 0;
    // One test lowers the volume and another closes the window, so volume and quit request are
    // reset here for whichever test comes next.
    MoviePlayerGet().movie_volume = kMovieVolumeMax;
    environment.application_window = nullptr;
    environment.quit_request = 0;
    PresenterReadBackSet(false);
    UiThreadShutdown();
  }

  // The movie on a thread of its own while this thread serves the windows; `during` runs on a
  // third thread once the movie plays (its first frame shown, the cursor hidden).
  Played Play(const std::string& file, bool skippable, std::function<void()> during = {}) {
    Played played;
    std::atomic<bool> done = false;
    // Taken before the movie starts, so that a frame left over from an earlier movie is not
    // counted among this one's colours.
    const uint64_t presents = PresenterPresentCount();
    const Clock::time_point start = Clock::now();
    std::thread movie([&] {
      played.result = MoviePlayerPlay(MoviePlayerGet(), GameWindowGet(), file, skippable);
      played.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      // Set last: the sampling loop leaves on it, and the result and seconds are read after the
      // join.
      done = true;
    });
    std::thread helper([&] {
      // Waiting on `done` as well lets this thread finish when the file is refused and `playing`
      // is not seen set. In that case `during` is not run.
      if (!during) return;
      while (!done && MoviePlayerGet().playing == 0) Sleep(1);
      if (!done) during();
    });
    uint64_t seen = 0;
    while (!done) {
      TestEventFence();
      const PresentedFrame frame = PresenterLastFrame();
      // The serial tells a new frame from one already sampled. The poll sees just the latest
      // frame, so at 30 frames a second some may be missed under load; the list is an ordered
      // sample, not a full record.
      if (frame.serial != seen && frame.serial > presents) {
        seen = frame.serial;
        played.colours.push_back(CentreOf(frame));
      }
      Sleep(2);
    }
    movie.join();
    helper.join();
    TestEventFence();
    return played;
  }

  TempGameFolder folder;
  SystemEnvironment& environment = SystemEnvironmentGet();
  std::unique_ptr<ApplicationWindow> application;
};

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

TEST_P(MoviePlayerTest, ShowsRedThenBlueWithItsSoundAndFadesOut) {
  DiskAudioCapture capture;
  const uint64_t start = capture.At([] {});
  const Played played = Play("clip.mpg", true);
  EXPECT_TRUE(played.result);
  // One second of pictures plus the fade that follows. The time is counted from before the movie's
  // thread starts, so it includes opening the file.
  EXPECT_GE(played.seconds, 1.4);
  ASSERT_GE(played.colours.size(), 2u);
  EXPECT_TRUE(Near(played.colours.front(), kRed));
  EXPECT_TRUE(Near(played.colours.back(), kBlue));
  // The list's size stands for "no blue yet". While it holds, `i > first_blue` is false; after the
  // first blue frame, any red one fails.
  size_t first_blue = played.colours.size();
  for (size_t i = 0; i < played.colours.size(); ++i) {
    if (Near(played.colours[i], kBlue) && first_blue == played.colours.size()) first_blue = i;
    if (i > first_blue) {
      EXPECT_FALSE(Near(played.colours[i], kRed)) << i;
    }
  }
  // Anywhere in the playback: a slow start may leave its first second silent.
  const uint64_t end = capture.At([] {});
  const std::vector<int16_t> output = capture.Output(end);
  EXPECT_GT(DiskAudioCapture::Peak(output, start, end), 1000);
  // The cursor was hidden and is visible again.
  EXPECT_EQ(GameWindowGet().cursor_hidden, 0);
}

TEST_P(MoviePlayerTest, KeyEndsOnlyASkippableMovieAndClosingEndsAny) {
  struct Case {
    bool skippable;
    bool close;
    bool ends;
  };
  for (const Case& c :
       {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}}) {
    // Neither 0 nor 1, so if the action never ran, the check for 0 below fails instead of passing
    // by accident.
    uint8_t playing_after = 2;
    const Played played = Play("clip.mpg", c.skippable, [&] {
      if (c.close) {
        // The quit question is answered OK.
        MessageBoxCapture boxes("ok");
        TestWindowClosePush(GameWindowGet().handle);
        // This fence has to come before the scope closes: the capture must still exist when the
        // quit question is asked.
        TestEventFence();
      } else {
        TestKeyPush(GameWindowGet().handle, "Return", true);
        TestKeyPush(GameWindowGet().handle, "Return", false);
      }
      // Handled on the UI thread by now: the flag tells whether the movie was told to end.
      TestEventFence();
      playing_after = MoviePlayerGet().playing;
    });
    EXPECT_TRUE(played.result);
    if (c.ends) {
      EXPECT_EQ(playing_after, 0) << c.skippable << c.close;
    } else {
      // Played out: the movie's second of clock and the fade.
      // A skipped movie ends at once; clocks differ by a few milliseconds from the fade's count.
      EXPECT_GE(played.seconds, 1.4) << c.skippable << c.close;
      EXPECT_TRUE(!played.colours.empty() && Near(played.colours.back(), kBlue));
    }
  }
}

TEST_P(MoviePlayerTest, VolumeSetsTheStartAndTheFadeSteps) {
  DiskAudioCapture capture;
  MoviePlayer& player = MoviePlayerGet();
  // A volume of 500 starts at an attenuation of -5000. The fade then goes down by 500 a step to
  // -10000, which makes the eleven values listed below.
  player.movie_volume = 500;
  std::vector<int32_t> steps;
  Play("clip.mpg", false, [&] {
    // The expected attenuations are all negative, so the first reading differs from 1 and is
    // recorded.
    int32_t last = 1;
    // The poll goes on after `playing` clears until the lowest step has been recorded, so the end
    // of the fade is not cut off.
    while (player.playing != 0 || steps.empty() || steps.back() != kAudioVolumeMin) {
      const int32_t now = player.attenuation;
      if (now != last) steps.push_back(now);
      last = now;
      Sleep(1);
    }
  });
  // Every step seen is one of the fade's, in order (a busy machine may hide some from the poll).
  const std::vector<int32_t> fade = {-5000, -5500, -6000, -6500, -7000, -7500,
                                     -8000, -8500, -9000, -9500, -10000};
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.front(), -5000);
  EXPECT_EQ(steps.back(), -10000);
  // Each search starts from the previous match. Steps -5000, -6000, -7000 pass with gaps, but
  // -5500 after -6000 is not found and fails.
  auto at = fade.begin();
  for (int32_t step : steps) {
    at = std::find(at, fade.end(), step);
    EXPECT_NE(at, fade.end()) << step;
  }
  player.movie_volume = 0;
  const uint64_t start = capture.At([] {});
  Play("clip.mpg", false);
  const uint64_t end = AudioMixerFramesMixed();
  EXPECT_EQ(DiskAudioCapture::Peak(capture.Output(end), start, end), 0);
}

TEST_P(MoviePlayerTest, MovingTheMouseShowsTheCursorUnlessItWasHidden) {
  // The cursor is hidden during playback in both rounds, so the first state is 1 either way.
  // Moving the mouse brings it back when it was visible before the movie; when it was already
  // hidden, it stays hidden during and after.
  for (uint8_t hidden : {0, 1}) {
    GameWindowGet().cursor_hidden = hidden;
    std::vector<uint8_t> states;
    Play("clip.mpg", false, [&] {
      states.push_back(GameWindowGet().cursor_hidden);
      TestMouseMovePush(GameWindowGet().handle, 30, 40);
      TestEventFence();
      const Clock::time_point give_up = Clock::now() + std::chrono::seconds(5);
      // When the cursor was hidden beforehand, nothing is expected to change, so the wait lasts
      // until the movie stops playing or the five seconds run out.
      while (GameWindowGet().cursor_hidden == 1 && MoviePlayerGet().playing &&
             Clock::now() < give_up) {
        Sleep(2);
      }
      states.push_back(GameWindowGet().cursor_hidden);
    });
    EXPECT_EQ(states, (std::vector<uint8_t>{1, hidden})) << int(hidden);
    EXPECT_EQ(GameWindowGet().cursor_hidden, hidden);
  }
}

TEST_P(MoviePlayerTest, BadFilesGiveTheBoxOrEndEarly) {
  struct Case {
    std::string file;
    bool result;
  };
  // A good clip, so it is the path that gets it refused.
  folder.Write("../outside.mpg", ClipBytes("clip.mpg"));
  folder.Write("noise.mpg", std::string(5000, '\x47'));
  for (const Case& c :
       {Case{"missing.mpg", false}, Case{"sound.mpg", false}, Case{"../outside.mpg", false},
        Case{"noise.mpg", false}, Case{"cut.mpg", true}, Case{"silent.mpg", true}}) {
    // Made anew for each file, so the list compared below holds that file's boxes and no others.
    MessageBoxCapture boxes;
    const Played played = Play(c.file, false);
    EXPECT_EQ(played.result, c.result) << c.file;
    const std::vector<ShownBox> expected =
        c.result ? std::vector<ShownBox>{}
                 : std::vector<ShownBox>{{"Error", "DirectShow VideoDecoderError", "ok", "ok"}};
    EXPECT_EQ(boxes.Boxes(), expected) << c.file;
  }
}

// The flag reaches SetUp through GetParam, where it chooses the renderer; the names label the two
// runs in the test output.
INSTANTIATE_TEST_SUITE_P(Renderers, MoviePlayerTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Direct3D" : "Gdi";
                         });

}  // namespace
}  // namespace tarn
