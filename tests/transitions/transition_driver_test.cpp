// The driver: durations and routines by type and settings, the settings that suppress the
// animation, and the ways a transition ends early.

#include <gtest/gtest.h>

#include "transition_test_kit.h"
#include "transitions/transition.h"
#include "transitions/transition_routines.h"

namespace tarn {
namespace {

TEST(TransitionDriverTable, DurationsAndRoutinesByTypeAndSettings) {
  struct Row {
    int32_t type, duration, wait_type, mode;
    uint32_t d;
  };
  // A duration of -1 asks for the default of the type and wait type; other values are taken as
  // given. Mode 1 then halves the result and mode 0 quarters it, rounding down but not below 1: 50
  // / 4 gives 12, while 2 / 4 gives 1. Mode 7 leaves it whole, as mode 2 does. Types 0 and 33 have
  // a duration although they have no routine.
  const Row rows[] = {
      {3, -1, 0, 2, 50},       {3, -1, 0, 0, 12},   {3, 2, 0, 0, 1},      {3, 0, 0, 1, 1},
      {2, -1, 0, 2, 100},      {2, -1, 1, 2, 1000}, {2, -1, 2, 2, 1000},  {7, -1, 1, 2, 100},
      {7, -1, 2, 1, 500},      {20, -1, 0, 2, 10},  {29, -1, 1, 2, 1000}, {5, -1, -1, 2, 1000},
      {0, -1, 0, 2, 1000},     {33, -1, 0, 1, 500}, {11, 80, 2, 2, 80},   {11, 80, 2, 7, 80},
      {1, 30000, 0, 1, 15000},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TransitionDurationScaled(TransitionDuration(row.type, row.duration, row.wait_type),
                                       row.mode),
              row.d)
        << row.type << " " << row.duration << " " << row.wait_type << " " << row.mode;
  }
  // Mostly the first and last type of each routine's range, where a wrong boundary would show;
  // types outside 1 to 32 have no routine.
  const std::pair<int32_t, TransitionRoutine> routines[] = {
      {1, TransitionDissolve},
      {2, TransitionCrossFade},
      {3, TransitionWipe},
      {6, TransitionWipe},
      {7, TransitionBlinds},
      {10, TransitionBlinds},
      {11, TransitionComb},
      {14, TransitionComb},
      {0, nullptr},
      {33, nullptr},
      {-1, nullptr},
      {15, TransitionSoftWipe},
      {18, TransitionSoftWipe},
      {19, TransitionTiles},
      {20, TransitionTiles},
      {21, TransitionQuadrantSplit},
      {22, TransitionQuadrantSplit},
      {23, TransitionSplitWipe},
      {26, TransitionSplitWipe},
      {27, TransitionBarnDoor},
      {28, TransitionBarnDoor},
      {29, TransitionSlide},
      {32, TransitionSlide},
  };
  for (auto [type, routine] : routines) EXPECT_EQ(TransitionRoutineOf(type), routine) << type;
}

TEST(TransitionDriverTable, CrossFadeLevels) {
  struct Row {
    int32_t mode;
    uint32_t d, n, level_time;
  };
  // In these rows level_time is 8 x d / 2^n, rounded down: d = 100 with n = 5 gives 800 / 32 = 25,
  // and d = 513 with n = 8 gives 4104 / 256 = 16.
  const Row rows[] = {{2, 100, 5, 25}, {0, 25, 1, 100},   {1, 50, 3, 50}, {2, 32, 3, 32},
                      {2, 513, 8, 16}, {0, 4225, 8, 132}, {1, 16, 2, 32}, {7, 999, 3, 999}};
  for (const Row& row : rows) {
    const CrossFadeLevels levels = CrossFadeLevelsOf(row.mode, row.d);
    EXPECT_EQ(levels.n, row.n) << row.mode << " " << row.d;
    EXPECT_EQ(levels.level_time, row.level_time) << row.mode << " " << row.d;
  }
}

class TransitionDriverTest : public TransitionWindowTest {
 protected:
  // Covers a window of 80 by 40 only; a test that opens a larger one has to check the pixels
  // itself.
  bool NewEverywhere() {
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 80; ++x) {
        if (Shown(x, y) != NewPixel(x, y)) return false;
      }
    }
    return true;
  }
};

TEST_F(TransitionDriverTest, SuppressedOrUnknownShowsTheNewPictureAtOnce) {
  SystemEnvironment& e = SystemEnvironmentGet();
  struct Row {
    int32_t type, skip, mode;
  };
  // One row for each reason: the skip setting, a negative mode, and a type below and above the
  // known range. The result is false, yet the new picture is shown and the hold released.
  for (const Row row : {Row{3, 1, 2}, Row{3, 0, -1}, Row{0, 0, 2}, Row{33, 0, 2}}) {
    e.transition_skip = row.skip;
    e.transition_mode = row.mode;
    clock.sleeps.clear();
    EXPECT_FALSE(TransitionRun(window(), row.type, -1, nullptr)) << row.type;
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_TRUE(NewEverywhere());
    EXPECT_EQ(window().drawing_held, 0);
  }
}

TEST_F(TransitionDriverTest, NoManagerTouchesNothing) {
  window().layer_manager.reset();
  window().drawing_held = 1;
  EXPECT_FALSE(TransitionRun(window(), 1, -1, nullptr));
  // Unlike a suppressed transition, this one leaves the hold and the shown picture as they were.
  EXPECT_EQ(window().drawing_held, 1);
  EXPECT_EQ(Shown(3, 3), OldPixel(3, 3));
}

TEST_F(TransitionDriverTest, OutsizedRectangleAnimatesTheWholeWindow) {
  const TransitionRect huge{-10, -10, 9999, 9999};
  clock.on_sleep = [&](uint32_t) {
    // Hard wipe from the top, 8 rows a step: after the first step rows 0 to 7 are new.
    if (clock.sleeps.size() == 1) {
      EXPECT_EQ(Shown(79, 7), NewPixel(79, 7));
      EXPECT_EQ(Shown(0, 8), OldPixel(0, 8));
    }
  };
  SystemEnvironmentGet().transition_mode = 1;
  EXPECT_TRUE(TransitionRun(window(), 5, 50, &huge));
  // 40 rows at 8 a step make 5 sleeps, so the rectangle was cut to the window; its own height
  // would take far more.
  EXPECT_EQ(clock.sleeps.size(), 5u);
}

TEST_F(TransitionDriverTest, WhatEndsARunningTransition) {
  enum class Cause { None, KeyWithoutPermission, Key, Quit, DrawingReleased };
  struct Row {
    Cause cause;
    size_t sleeps;
  };
  // Type 7 takes 16 sleeps when nothing stops it. The first row allows cutting short but presses
  // no key, and the second presses a key without permission, so both run to the end. The other
  // causes strike in the first sleep and prevent a second.
  for (const Row row : {Row{Cause::None, 16}, Row{Cause::KeyWithoutPermission, 16},
                        Row{Cause::Key, 1}, Row{Cause::Quit, 1}, Row{Cause::DrawingReleased, 1}}) {
    TearDown();
    clock = SteppedClock();
    WindowOpen(80, 40);
    window().cut_short_allowed = row.cause == Cause::KeyWithoutPermission ? 0 : 1;
    clock.on_sleep = [&](uint32_t) {
      // The clock records a sleep before it calls back, so a size of 1 means the first sleep is
      // under way.
      if (clock.sleeps.size() != 1) return;
      if (row.cause == Cause::Key || row.cause == Cause::KeyWithoutPermission) {
        window().decide_key.KeyDown();
      }
      if (row.cause == Cause::Quit) SystemEnvironmentGet().quit_request = 1;
      if (row.cause == Cause::DrawingReleased) window().drawing_held = 0;
    };
    EXPECT_TRUE(TransitionRun(window(), 7, 100, nullptr));
    EXPECT_EQ(clock.sleeps.size(), row.sleeps) << int(row.cause);
    EXPECT_TRUE(NewEverywhere());
    // Releases the key and uses up its press, so that none is left waiting for the next row.
    window().decide_key.Up();
    window().decide_key.Consume();
  }
}

TEST_F(TransitionDriverTest, WithoutFramesTheNewPictureComesAtOnce) {
  // With no shown image there is nothing to animate, but the run counts as done: the result is
  // true, where a suppressed transition gives false.
  SurfaceRelease(window().shown_image);
  for (int32_t type = 1; type <= 32; ++type) {
    EXPECT_TRUE(TransitionRun(window(), type, 100, nullptr)) << type;
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The slide's position in a frame: row y is the old picture moved by k, the new one behind it.
int32_t SlidePosition(int32_t type, int32_t from) {
  const GameWindow& w = GameWindowGet();
  const int32_t travel = type <= 30 ? w.width : w.height;
  // Tries the positions upwards and returns the first that explains the whole line of pixels, or
  // -1 when none does. At k equal to the travel no old pixel is left, so a line that is wholly new
  // matches there.
  for (int32_t k = from; k <= travel; ++k) {
    bool match = true;
    for (int32_t i = 0; i < travel && match; ++i) {
      // Along the slide at i (column for 29 and 30, row for 31 and 32), across at 5.
      const int32_t x = type <= 30 ? i : 5, y = type <= 30 ? 5 : i;
      // Types 29 and 31 move the old picture towards index 0, the other two away from it. In a
      // window 80 wide, type 29 at k = 3 shows old column 79 in column 76 and new pixels from
      // column 77 on.
      const int32_t source = (type == 29 || type == 31) ? i + k : i - k;
      const bool old = source >= 0 && source < travel;
      const int32_t sx = type <= 30 ? source : x, sy = type <= 30 ? y : source;
      const uint32_t want = old ? OldPixel(sx, sy) : NewPixel(x, y);
      const Surface& s = w.shown_image;
      match = (s.Row(s.colourPixels, y)[x] & 0xFFFFFF) == want;
    }
    if (match) return k;
  }
  return -1;
}

TEST_F(TransitionDriverTest, SlidesFollowTheClockAndNeverGoBack) {
  struct Row {
    int32_t type, mode, d;
  };
  for (const Row row : {Row{29, 2, 30000}, Row{30, 0, 500}, Row{31, 1, 700}, Row{32, 2, 300}}) {
    TearDown();
    clock = SteppedClock();
    WindowOpen(80, 40);
    SystemEnvironmentGet().transition_mode = row.mode;
    // Starts at 1 because the first frame already has to be one pixel along; position 0 would be
    // the old picture unmoved.
    int32_t position = 1;
    bool first = true;
    clock.on_yield = [&] {
      const int32_t k = SlidePosition(row.type, first ? 1 : position);
      // The search begins at the last position, so a slide that went back matches nothing, or a
      // later position only by chance; the -1 then fails here.
      ASSERT_GE(k, position) << row.type << " went back from " << position;
      if (first) {
        EXPECT_EQ(k, 1) << row.type;
      }
      first = false;
      position = k;
    };
    EXPECT_TRUE(TransitionRun(window(), row.type, row.d, nullptr));
    EXPECT_EQ(position, row.type <= 30 ? 80 : 40) << row.type;  // gone at the end
    // The last position stays for its own pixel's time.
    const uint32_t travel = row.type <= 30 ? 80 : 40;
    // For 700 ms over 40 rows the limit is 700 + 17 + 2 = 719 ms; the last 2 ms are slack.
    EXPECT_LE(clock.Elapsed(), uint32_t(row.d) + uint32_t(row.d) / travel + 2) << row.type;
    EXPECT_TRUE(NewEverywhere());
  }
}

TEST_F(TransitionDriverTest, SlideOfNoTimeMovesNothing) {
  int yields = 0;
  clock.on_yield = [&] { ++yields; };
  EXPECT_TRUE(TransitionRun(window(), 30, 0, nullptr));
  // With a duration of 0 the slide does not yield even once, though the run still reports true.
  EXPECT_EQ(yields, 0);
  EXPECT_TRUE(NewEverywhere());
}

TEST_F(TransitionDriverTest, TilesCutShortAtTheFifthShowTheNewPictureWhole) {
  TearDown();
  clock = SteppedClock();
  WindowOpen(150, 100);
  window().cut_short_allowed = 1;
  clock.on_sleep = [&](uint32_t) {
    // The click comes while the tiles are only partly done, so the rest of the window has to be
    // filled when the run ends.
    if (clock.sleeps.size() == 5) window().left_button.ButtonDown();
  };
  EXPECT_TRUE(TransitionRun(window(), 20, -1, nullptr));
  EXPECT_EQ(clock.sleeps.size(), 5u);
  for (int32_t y = 0; y < 100; ++y) {
    // ASSERT stops at the first wrong pixel instead of reporting up to 15000 of them.
    for (int32_t x = 0; x < 150; ++x) ASSERT_EQ(Shown(x, y), NewPixel(x, y));
  }
  window().left_button.Consume();
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST_F(TransitionDriverTest, AnInvertedRectangleAnimatesNothing) {
  // The right and bottom edges lie before the left and top ones. The pixel watched below, (30,
  // 20), is inside the area that swapping the edges would give, so a routine that put them in
  // order would be caught.
  const TransitionRect inverted{60, 30, 10, 5};
  for (int32_t wait_type : {0, 2}) {
    SystemEnvironmentGet().transition_wait_type = wait_type;
    for (int32_t type = 1; type <= 32; ++type) {
      TearDown();
      clock = SteppedClock();
      WindowOpen(80, 40);
      // Set once more after the window is reopened, so that the reopening cannot undo it.
      SystemEnvironmentGet().transition_wait_type = wait_type;
      clock.on_sleep = [&](uint32_t) { EXPECT_EQ(Shown(30, 20), OldPixel(30, 20)) << type; };
      // The result is not checked; what counts is that the old pixel holds during the sleeps and
      // the new picture is whole at the end.
      TransitionRun(window(), type, 100, &inverted);
      EXPECT_TRUE(NewEverywhere()) << type;
    }
  }
}

}  // namespace
}  // namespace tarn
