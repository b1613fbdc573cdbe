#include "commands/sound_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/movie_player.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Both names are one handler: exactly one argument sets the volume, every form answers it.
TEST(SoundCommandsTest, MovieVolumeIsSetByExactlyOneArgument) {
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun(
      "Flag[0] = MovieVolumeGet(500)\nFlag[1] = MovieVolumeSet()\nFlag[2] = MovieVolumeSet(0, 7)\n"
      "Flag[3] = MovieVolumeSet(250)"));
  EXPECT_EQ(kit.context->flags[0], 500);
  EXPECT_EQ(kit.context->flags[1], 500);
  EXPECT_EQ(kit.context->flags[2], 500);
  EXPECT_EQ(kit.context->flags[3], 250);
  MoviePlayerGet().movie_volume = kMovieVolumeMax;
}

// Without a text argument nothing runs.
TEST(SoundCommandsTest, MediaCommandsTakeShortArgumentListsSafely) {
  TextWindowKit kit;
  EXPECT_TRUE(kit.LoadAndRun("MIDIPlay()\nMIDIPlay(3)\nMIDIStop(1)\nMoviePlay()\nMoviePlay(1)"));
}

}  // namespace
}  // namespace tarn
