// The frame clock's layer tick, driven directly with seeded random numbers.

#include "graphics/graphic_layers_animate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "display_test_window.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "graphics/weather.h"
#include "shell/random_range.h"
#include "support/animation_patterns.h"
#include "support/message_box_capture.h"

namespace tarn {
namespace {

constexpr int32_t kFlake = 8;  // every particle pattern is 8 x 8
// In milliseconds this is more than eleven days. The first tick after WeatherSet still spawns,
// since the timer starts at 0, and the ticks of a test never add up to the second spawn.
constexpr int32_t kNoSpawnAgain = 1000000000;

// The test's own copy of the generator and of the uniform draw over small ranges.
struct Generator {
  uint32_t state;
  int32_t Next15() {
    // The state is unsigned, so the product wraps at 32 bits, and the sequence depends on that.
    state = state * 214013u + 2531011u;
    // Bits 16 to 30 form the result, 0 to 32767. A state of 7 becomes 7 * 214013 + 2531011 =
    // 4029102, which shifted right by 16 gives 61.
    return int32_t((state >> 16) & 0x7FFF);
  }
  int32_t Range(int32_t low, int32_t high) {
    // Both ends count: -50 to 100 is 151 values. The 64-bit sum keeps a wide range from
    // overflowing.
    const int64_t n = int64_t(high) - low + 1;
    int64_t r;
    do {
      // Two draws make one number of at most 0x7FFF7FFF. If it falls near the top, both are drawn
      // again, so one call can use up more than two draws. This copy must repeat that exactly, or
      // all later numbers shift.
      const int64_t first = Next15();
      r = first * 65536 + Next15();
    } while (r >= 0x7FFF7FFF - n);
    return int32_t(low + r % n);
  }
};

void WeatherReset() {
  // Weather state and effect table are reached through global accessors and outlive a test, so the
  // fixture resets them both before and after.
  WeatherStateGet() = WeatherState{};
  EffectLayerTable().fill(kEffectLayerNone);
}

// Pattern n of the weather picture is an 8 x 8 square at x = 8n.
void WeatherPictureMake() {
  std::vector<std::vector<SpriteFrame>> patterns;
  for (int32_t n = 0; n < kEffectLayerCount; ++n) {
    // The left edge of a sprite's source therefore tells which pattern it shows: 0, 8, 16 and so
    // on.
    patterns.push_back({{kFlake * n, 0, kFlake, kFlake, 0, 0, 0, kFrameShow}});
  }
  PatternsSet(WeatherSurfaceGet(), patterns, kFlake * kEffectLayerCount, kFlake);
}

void WeatherSet(int32_t mode, SurfaceRect area, int32_t interval,
                const std::vector<int32_t>& layers) {
  WeatherState& weather = WeatherStateGet();
  weather.mode = mode;
  weather.area = area;
  weather.spawnInterval = interval;
  // A timer of 0 makes the next tick spawn at once instead of after one interval.
  weather.spawnTimer = 0;
  // Table entry n names the layer that gets the particles of entry n. Entries past the end of the
  // list keep what WeatherReset put there.
  for (size_t n = 0; n < layers.size(); ++n) EffectLayerTable()[n] = layers[n];
}

class LayerAnimationTest : public testing::Test {
 protected:
  GraphicLayerManager manager;

  void SetUp() override {
    WeatherReset();
    WeatherPictureMake();
  }
  void TearDown() override {
    WeatherReset();
    SurfaceRelease(WeatherSurfaceGet());
    WeatherSurfaceGet().animation = AnimationTable{};
  }

  GraphicLayer& Layer(int32_t number, double x = 0, double y = 0) {
    GraphicLayer& layer = *GraphicLayerCreate(manager, number);
    // New layers start hidden, so the helper shows them; a test of a hidden layer sets this back
    // to 0.
    layer.visible = 1;
    layer.x = x;
    layer.y = y;
    return layer;
  }
  bool Tick(uint32_t elapsed) {
    // Each direct call of GraphicLayersAnimate in these tests runs under the render lock, and a
    // new one should take it too.
    RecursiveLockGuard guard(RenderLockGet());
    return GraphicLayersAnimate(manager, elapsed);
  }
  // Empty slots are skipped, so an index here need not match a slot number. The pointers are
  // borrowed and die with their sprites, so collect them again after a tick that may remove some.
  static std::vector<Sprite*> Particles(const GraphicLayer& layer) {
    std::vector<Sprite*> out;
    for (int32_t i = 0; i < layer.spriteCount; ++i) {
      if (layer.sprites[size_t(i)] != nullptr) out.push_back(layer.sprites[size_t(i)].get());
    }
    return out;
  }
};

TEST_F(LayerAnimationTest, SnowSpawnsWhereTheSeededGeneratorSaysAndFallsByEntry) {
  const std::vector<int32_t> numbers{20, 21, 22, 23, 24};
  for (int32_t number : numbers) Layer(number).visible = 0;
  WeatherSet(kWeatherSnow, {100, 0, 400, 300}, 100, numbers);
  RandomSeedSet(7);
  // Seeded like the real generator and asked for the same numbers in the same order: for each
  // entry first x, then the divisor.
  Generator g{7};
  ASSERT_TRUE(Tick(16));
  for (size_t n = 0; n < numbers.size(); ++n) {
    GraphicLayer& layer = *GraphicLayerFind(manager, numbers[n]);
    EXPECT_EQ(layer.visible, 1) << "an effect layer is shown by its first flake";
    const auto flakes = Particles(layer);
    ASSERT_EQ(flakes.size(), 1u);
    const Sprite& flake = *flakes[0];
    // The area runs from 100 to 400, which gives 300 positions from 100 to 399. With seed 7 the
    // first draw is 61, so the first flake starts at 161.
    const int32_t x = g.Next15() % 300 + 100;
    // The divisor lies between -5 and 4, and 0 stands for no sideways drift. The second draw with
    // seed 7 is 17422, which gives 2 - 5 = -3 and a slow drift to the left.
    const int32_t divisor = g.Next15() % 10 - 5;
    const double vy = 0.05 / double(n + 1);
    const double vx = divisor == 0 ? 0.0 : vy * 0.5 / divisor;
    EXPECT_EQ(flake.source.left, kFlake * int32_t(n)) << "entry n draws pattern n";
    EXPECT_DOUBLE_EQ(flake.velocityY, vy);
    EXPECT_DOUBLE_EQ(flake.velocityX, vx);
    // Spawned at (x, -height), then moved by the tick's 16 ms.
    EXPECT_DOUBLE_EQ(flake.exactX, x + 16 * vx);
    EXPECT_DOUBLE_EQ(flake.exactY, -kFlake + 16 * vy);
    EXPECT_EQ(flake.visible, 1);
    EXPECT_EQ(flake.kind, kSpriteEnginePicture);
  }
  // 50, 25 and 10 pixels per second in entries 0, 1 and 4.
  EXPECT_DOUBLE_EQ(Particles(*GraphicLayerFind(manager, 20))[0]->velocityY * 1000, 50);
  EXPECT_DOUBLE_EQ(Particles(*GraphicLayerFind(manager, 21))[0]->velocityY * 1000, 25);
  EXPECT_DOUBLE_EQ(Particles(*GraphicLayerFind(manager, 24))[0]->velocityY * 1000, 10);
}

TEST_F(LayerAnimationTest, SpawnCountsFollowTheIntervalAndALongTickCountsAllAtOnce) {
  GraphicLayer& layer = Layer(20);
  // The area is 100000 high so that no flake drops out of it and lowers the counts.
  WeatherSet(kWeatherSnow, {0, 0, 640, 100000}, 100, {20});
  std::vector<size_t> counts;
  for (int i = 0; i < 13; ++i) {
    Tick(16);
    counts.push_back(Particles(layer).size());
  }
  // One flake comes at the start and one more for each full 100 ms: the sixth tick ends at 96 ms,
  // the seventh at 112 and the thirteenth at 208. By the same rule the single tick of 250 ms below
  // gives 1 + 2 = 3.
  EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}));

  SpritesClear(layer);
  WeatherStateGet().spawnTimer = 0;
  Tick(250);
  EXPECT_EQ(Particles(layer).size(), 3u);

  // A tick that would spawn thousands fills the layer to its limit, without the full-layer box.
  MessageBoxCapture boxes;
  // With an interval of 0 only the layer's limit can end the spawning. The second long tick starts
  // with a full layer and must stay quiet as well.
  WeatherStateGet().spawnInterval = 0;
  Tick(5000);
  EXPECT_EQ(layer.spriteCount, kGraphicLayerSpriteLimit);
  Tick(5000);
  EXPECT_EQ(layer.spriteCount, kGraphicLayerSpriteLimit);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LayerAnimationTest, SakuraSpawnsAndTheWindPushesThePetals) {
  GraphicLayer& layer = Layer(30);
  WeatherSet(kWeatherSakura, {0, 0, 640, 480}, kNoSpawnAgain, {30});
  WeatherStateGet().wind = 5;
  RandomSeedSet(12345);
  Generator g{12345};
  Tick(16);
  // Petals start up to one area width to either side, so that drifting ones can still enter the
  // area, and 8 to 488 pixels above its top.
  const int32_t x = g.Range(-640, 1280);
  const int32_t y = -(g.Range(0, 480) + kFlake);
  const double vx = g.Range(-50, 100) * 0.001;
  int32_t wind = 5;
  // On 50 of the 1001 values the wind shifts by -1 to 2, so a wind of 5 can become 7.
  if (g.Range(0, 1000) < 50) wind += g.Range(-1, 2);
  // The order of the terms matters: with the wind out of bounds the draw from 0 to 500 is not
  // made, and this copy must skip it too to stay in step. A wind of 7 starts again at 1 or -1.
  if (wind < -5 || wind > 5 || g.Range(0, 500) == 0) wind = g.Range(0, 1) == 0 ? 1 : -1;
  EXPECT_EQ(WeatherStateGet().wind, wind);
  const auto petals = Particles(layer);
  ASSERT_EQ(petals.size(), 1u);
  EXPECT_DOUBLE_EQ(petals[0]->velocityY, 0.8 / 3);
  EXPECT_DOUBLE_EQ(petals[0]->exactX, x + 16 * vx);
  EXPECT_DOUBLE_EQ(petals[0]->exactY, y + 16 * (0.8 / 3));
  // The wind is added after the move: exactX above used vx alone, so the push first counts on the
  // next tick.
  EXPECT_DOUBLE_EQ(petals[0]->velocityX, vx + wind * 0.0002);

  // Over many ticks the wind stays within -5 .. 5.
  for (int i = 0; i < 2000; ++i) {
    // Setting the timer back lets later ticks spawn again in spite of the long interval.
    WeatherStateGet().spawnTimer = 0;
    Tick(1);
    ASSERT_LE(std::abs(WeatherStateGet().wind), 5);
  }
}

TEST_F(LayerAnimationTest, ParticleStepTwoMovesOnEveryThirdTickByTheTimeOfAllThree) {
  GraphicLayer& layer = Layer(20);
  WeatherSet(kWeatherSnow, {0, 0, 640, 480}, kNoSpawnAgain, {20});
  // With this setting particles rest for two ticks between moves. The next test leaves it alone,
  // and its particles move on each tick.
  WeatherParticleStepSet(0);
  Tick(16);
  Sprite& flake = *Particles(layer)[0];
  const double fall = flake.velocityY;
  std::vector<long> fallen;
  for (int i = 0; i < 6; ++i) {
    Tick(16);
    // Distance fallen divided by speed gives the milliseconds moved so far, and rounding removes
    // floating-point noise. The first tick counts 16, the fourth adds 3 * 16 = 48 to make 64, and
    // the seventh makes 112.
    fallen.push_back(std::lround((flake.exactY + kFlake) / fall));
  }
  EXPECT_EQ(fallen, (std::vector<long>{16, 16, 64, 64, 64, 112}));
}

TEST_F(LayerAnimationTest, ParticlesGoOnceBelowTheAreaInWindowCoordinates) {
  // The layer lies 100 pixels down while the area's bottom is at 200 in the window, so a flake
  // goes once its own y passes 100.
  GraphicLayer& layer = Layer(20, 0, 100);
  WeatherSet(kWeatherSnow, {0, 0, 640, 200}, kNoSpawnAgain, {20});
  Tick(16);
  ASSERT_EQ(Particles(layer).size(), 1u);
  // A second falling sprite behind it, in the next slot.
  auto other = std::make_unique<Sprite>();
  SpriteGraphicBind(*other, &WeatherSurfaceGet(), 0, 0, -50, 0, 1);
  other->exactY = -50;
  other->velocityY = 0.05;
  Sprite* behind = other.get();
  ASSERT_TRUE(SpriteAdd(layer, other));

  // After 16 + 1980 ms at 0.05 pixels per ms the flake is at -8 + 99.8 = 91.8, drawn at 91. The
  // 200 ms that follow add 10 pixels.
  Tick(1980);  // the flake's top at 91 + 100 px: 191 on screen
  EXPECT_EQ(Particles(layer).size(), 2u);
  EXPECT_EQ(Particles(layer)[0]->y, 91);
  const double behind_y = behind->exactY;
  Tick(200);  // 201: below the line at 200
  ASSERT_EQ(Particles(layer).size(), 1u);
  EXPECT_EQ(Particles(layer)[0], behind);
  // Compacted into the removed flake's slot, it waits for the next tick to move.
  EXPECT_DOUBLE_EQ(behind->exactY, behind_y);
  Tick(20);
  EXPECT_DOUBLE_EQ(behind->exactY, behind_y + 1);
}

TEST_F(LayerAnimationTest, AParticleWithoutItsPatternIsNeitherDrawnNorMoved) {
  GraphicLayer& layer = Layer(20);
  WeatherSurfaceGet().animation.patternCount = 1;  // entry 1 has no pattern
  Layer(21);
  WeatherSet(kWeatherSnow, {0, 0, 640, 480}, kNoSpawnAgain, {20, 21});
  Tick(16);
  const auto dead = Particles(*GraphicLayerFind(manager, 21));
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0]->surface, nullptr);
  const double y = dead[0]->exactY;
  // Entry 1 falls at 0.025 pixels per ms, so a particle that did move would be 25 pixels lower
  // after this tick.
  Tick(1000);
  EXPECT_DOUBLE_EQ(dead[0]->exactY, y);
  // The flake that has its pattern shows that the tick did move particles.
  EXPECT_NE(Particles(layer)[0]->exactY, y);
}

// One row of the table below: setUp changes a new visible layer, the ticks run in order, and check
// sees the final fields. In these rows only a scroll makes the tick return true; fades, scales and
// turns show in the dirty rectangle alone.
struct LayerCase {
  std::string name;
  std::function<void(GraphicLayer&)> setUp;
  std::vector<uint32_t> ticks;
  std::function<void(const GraphicLayer&)> check;
  bool result;       // of the last tick
  bool wholeWindow;  // the dirty rectangle after the last tick
};

TEST_F(LayerAnimationTest, LayerFieldsAnimateToTheirEnds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<LayerCase> cases{
      {"scroll mode 1 stops at its right bound",
       [](GraphicLayer& l) {
         // Each tick moves 0.1 * 16 = 1.6 pixels: 49.6 after 31 ticks, then 51.2, which is cut
         // back to 50 and ends the scroll.
         l.moveMode = 1;
         l.moveSpeedX = 0.1;
         l.moveBounds = {0, 0, 50, 0};
       },
       std::vector<uint32_t>(32, 16),  // the 32nd passes 50
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.x, 50);
         EXPECT_EQ(l.moveMode, 0);
       },
       true, true},
      {"scroll mode 1 inside its bounds, the same whole pixel",
       [](GraphicLayer& l) {
         // At 0.16 the layer is still drawn at pixel 0, so there is nothing to redraw.
         l.moveMode = 1;
         l.moveSpeedX = 0.01;
         l.moveBounds = {0, 0, 50, 0};
       },
       {16},
       [](const GraphicLayer& l) {
         EXPECT_DOUBLE_EQ(l.x, 0.16);
         EXPECT_EQ(l.moveMode, 1);
       },
       false,
       false},
      {"scroll mode 2 wraps by the bounds' width",
       [](GraphicLayer& l) {
         // 45 + 10 = 55 lies past the right bound, and taking off the width of 50 gives 5.
         l.x = 45;
         l.moveMode = 2;
         l.moveSpeedX = 0.1;
         l.moveBounds = {0, 0, 50, 0};
       },
       {100},
       [](const GraphicLayer& l) {
         EXPECT_DOUBLE_EQ(l.x, 5);
         EXPECT_EQ(l.moveMode, 2);
       },
       true,
       true},
      {"bounds with left above right settle on the left",
       [](GraphicLayer& l) {
         // The move reaches 36, which is beyond the right bound of 10 but short of the left bound
         // of 50, and the left one wins.
         l.x = 20;
         l.moveMode = 1;
         l.moveSpeedX = 1;
         l.moveBounds = {50, 0, 10, 0};
       },
       {16},
       [](const GraphicLayer& l) { EXPECT_EQ(l.x, 50); },
       true,
       true},
      {"a hidden layer keeps its place while its fade runs",
       [](GraphicLayer& l) {
         // The scroll is held back while the layer is hidden, but the fade still counts 1 per ms
         // and dirties the window.
         l.visible = 0;
         l.moveMode = 1;
         l.moveSpeedX = 1;
         l.moveBounds = {0, 0, 1000, 0};
         l.transmittanceSpeed = 1;
         l.transmittanceTarget = 1000;
       },
       {500},
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.x, 0);
         EXPECT_EQ(l.transmittance, 500);
       },
       false,
       true},
      {"a fade ends at its target with speed 0",
       [](GraphicLayer& l) {
         l.transmittanceSpeed = 1;
         l.transmittanceTarget = 1000;
       },
       [] {
         std::vector<uint32_t> t(62, 16);
         t.push_back(8);  // 1000 ms in all
         return t;
       }(),
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.transmittance, 1000);
         EXPECT_EQ(l.transmittanceSpeed, 0);
       },
       false, true},
      {"a NaN fade ends at its target",
       [nan](GraphicLayer& l) {
         // Ordered comparisons with NaN are false, so a fade that waits for its value to pass the
         // target would never end.
         l.transmittanceSpeed = nan;
         l.transmittanceTarget = 300;
       },
       {16},
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.transmittance, 300);
         EXPECT_EQ(l.transmittanceSpeed, 0);
       },
       false,
       true},
      {"a scale to 1.0 clears scaled",
       [](GraphicLayer& l) {
         // Two ticks of 50 ms take 0.5 each, from 2 to 1.5 to 1. With scaled cleared the layer is
         // untransformed again, so the last tick dirties the whole window.
         l.scaled = 1;
         l.scaleX = l.scaleY = 2;
         l.scaleTargetX = l.scaleTargetY = 1;
         l.scaleSpeedX = l.scaleSpeedY = -0.01;
         l.scaleAnimating = 1;
       },
       {50, 50},
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.scaleX, 1);
         EXPECT_EQ(l.scaleAnimating, 0);
         EXPECT_EQ(l.scaled, 0);
       },
       false,
       true},
      {"a scale to 2.0 keeps scaled",
       [](GraphicLayer& l) {
         // scaled is not set here, and the animation has to set it. The scale goes to 1.6 and then
         // 2.2, cut back to 2; the layer stays transformed, so only its drawn rectangle is
         // dirtied.
         l.scaleX = l.scaleY = 1;
         l.scaleTargetX = 2;
         l.scaleTargetY = 1;
         l.scaleSpeedX = 0.01;
         l.scaleAnimating = 1;
       },
       {60, 60},
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.scaleX, 2);
         EXPECT_EQ(l.scaleAnimating, 0);
         EXPECT_EQ(l.scaled, 1);
       },
       false,
       false},
      {"rotation mode 1 stops at its target",
       [](GraphicLayer& l) {
         // The angle goes to -64 and then -128, which is past the target in the direction of
         // turning and is cut back to -100.
         l.rotateMode = 1;
         l.rotateSpeed = -1;
         l.rotateTarget = -100;
       },
       {64, 64},
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.angle, -100);
         EXPECT_EQ(l.rotateMode, 0);
       },
       false,
       false},
      {"rotation mode 2 turns on unwrapped",
       [](GraphicLayer& l) {
         l.rotateMode = 2;
         l.rotateSpeed = 1;
       },
       {1500, 1500},
       [](const GraphicLayer& l) {
         EXPECT_EQ(l.angle, 3000);
         EXPECT_EQ(l.rotateMode, 2);
       },
       false,
       false},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row has a manager of its own, so the fixture's Tick helper, which uses the fixture's
    // manager, cannot be used here.
    GraphicLayerManager m;
    GraphicLayer& layer = *GraphicLayerCreate(m, 5);
    ASSERT_TRUE(SurfaceCreate(layer.image, 40, 30, 32));
    layer.image.type = kSurfaceOpaque;
    layer.visible = 1;
    c.setUp(layer);
    bool result = false;
    for (uint32_t t : c.ticks) {
      // Emptied before each tick, so that the checks below see only what the last one dirtied.
      m.dirtyRect = {};
      RecursiveLockGuard guard(RenderLockGet());
      result = GraphicLayersAnimate(m, t);
    }
    c.check(layer);
    EXPECT_EQ(result, c.result);
    const SurfaceRect& d = m.dirtyRect;
    const bool whole = d.left == 0 && d.top == 0 && d.right == kDirtyRectWindow.right &&
                       d.bottom == kDirtyRectWindow.bottom;
    EXPECT_EQ(whole, c.wholeWindow);
    // A transformed layer need not dirty the window, but its change must still leave some
    // rectangle to redraw.
    if (!c.wholeWindow && GraphicLayerTransformed(layer)) {
      EXPECT_FALSE(DirtyRectEmpty(d));
    }
  }
}

TEST_F(LayerAnimationTest, ATwoFrameSpriteChangesFrameOnlyInAVisibleLayer) {
  Surface picture;
  PatternsSet(picture,
              {{{0, 0, 8, 8, 100, 0, 0, kFrameShow}, {8, 0, 8, 8, 100, 0, 0, kFrameShow}}});
  for (uint8_t visible : {1, 0}) {
    GraphicLayer& layer = Layer(40 + visible);
    layer.visible = visible;
    auto sprite = std::make_unique<Sprite>();
    ASSERT_TRUE(SpriteGraphicBind(*sprite, &picture, 0, 0, 0, 2, 1));
    Sprite* shown = sprite.get();
    ASSERT_TRUE(SpriteAdd(layer, sprite));
    manager.dirtyRect = {};
    // The first frame lasts 100 ms, so 99 leave it in place and 1 more brings in the second, whose
    // source starts at 8.
    EXPECT_FALSE(Tick(99));
    EXPECT_EQ(Tick(1), visible == 1);
    EXPECT_EQ(shown->source.left, visible == 1 ? 8 : 0);
    EXPECT_EQ(DirtyRectEmpty(manager.dirtyRect), visible == 0);
    // picture is a local and dies before the fixture's manager, so the sprites that point at it
    // must go first.
    SpritesClear(layer);
  }
}

TEST_F(LayerAnimationTest, NextChangeIsAtOnceWhileAnythingMovesElseTheNearestSpriteFrame) {
  EXPECT_EQ(GraphicLayersNextChange(manager), kInfinite);
  const std::vector<std::pair<const char*, std::function<void(GraphicLayer&)>>> moving{
      {"scroll", [](GraphicLayer& l) { l.moveMode = 1; }},
      {"fade", [](GraphicLayer& l) { l.transmittanceSpeed = 0.01; }},
      {"scale", [](GraphicLayer& l) { l.scaleAnimating = 1; }},
      {"rotation", [](GraphicLayer& l) { l.rotateMode = 1; }},
  };
  for (const auto& [name, start] : moving) {
    SCOPED_TRACE(name);
    GraphicLayer& layer = Layer(30);
    start(layer);
    EXPECT_EQ(GraphicLayersNextChange(manager), 0u);
    // Deleted so that the next kind of motion is judged alone.
    GraphicLayerDelete(manager, 30);
  }
  // A scroll of a hidden layer does not move it.
  GraphicLayer& hidden = Layer(31);
  hidden.moveMode = 1;
  hidden.visible = 0;
  EXPECT_EQ(GraphicLayersNextChange(manager), kInfinite);
  GraphicLayerDelete(manager, 31);

  Surface picture;
  PatternsSet(picture,
              {{{0, 0, 8, 8, 100, 0, 0, kFrameShow}, {8, 0, 8, 8, 250, 0, 0, kFrameShow}}});
  GraphicLayer& layer = Layer(40);
  auto sprite = std::make_unique<Sprite>();
  ASSERT_TRUE(SpriteGraphicBind(*sprite, &picture, 0, 0, 0, 2, 1));
  ASSERT_TRUE(SpriteAdd(layer, sprite));
  Tick(30);
  // 30 of the first frame's 100 ms have passed, so 70 are left; once those are over, the second
  // frame's full 250 count.
  EXPECT_EQ(GraphicLayersNextChange(manager), 70u);
  Tick(70);
  EXPECT_EQ(GraphicLayersNextChange(manager), 250u);
  layer.visible = 0;
  EXPECT_EQ(GraphicLayersNextChange(manager), kInfinite);
  layer.visible = 1;
  WeatherStateGet().mode = kWeatherSnow;
  // Weather asks for a tick at once even though no effect layer is assigned.
  EXPECT_EQ(GraphicLayersNextChange(manager), 0u);
  SpritesClear(layer);
}

TEST_F(LayerAnimationTest, MotionTimeMovesLayersWhileSpriteFramesCountTheirOwnTime) {
  Surface picture;
  PatternsSet(picture,
              {{{0, 0, 8, 8, 100, 0, 0, kFrameShow}, {8, 0, 8, 8, 100, 0, 0, kFrameShow}}});
  GraphicLayer& layer = Layer(40);
  layer.moveMode = 1;
  layer.moveSpeedX = 1.0;
  layer.moveBounds = {0, 0, 1000, 0};
  auto sprite = std::make_unique<Sprite>();
  ASSERT_TRUE(SpriteGraphicBind(*sprite, &picture, 0, 0, 0, 2, 1));
  Sprite* shown = sprite.get();
  ASSERT_TRUE(SpriteAdd(layer, sprite));
  {
    RecursiveLockGuard guard(RenderLockGet());
    // The first time drives the sprite frames and the second the motion. The layer moves 16
    // pixels, not 500, while the frame changes, which 16 ms of its 100 could not have done.
    EXPECT_TRUE(GraphicLayersAnimate(manager, 500, 16));
  }
  EXPECT_DOUBLE_EQ(layer.x, 16);
  EXPECT_EQ(shown->source.left, 8);
  SpritesClear(layer);
}

class FallingSnowTest : public DisplayTestWindow {
 protected:
  void TearDown() override {
    // The window is taken down first, while the weather and its picture still exist for whatever
    // draws them.
    DisplayTestWindow::TearDown();
    WeatherReset();
    SurfaceRelease(WeatherSurfaceGet());
  }
};

TEST_F(FallingSnowTest, GdiPresentsFallingSnowWithoutAnyoneAsking) {
  WeatherReset();
  WeatherPictureMake();
  Open(Renderer::Gdi, 64, 48);
  {
    RecursiveLockGuard guard(RenderLockGet());
    Layer(20);
    WeatherSet(kWeatherSnow, {0, 0, 64, 48}, 200, {20});
  }
  FrameClockGet().interval = kFrameClockInterval;
  ASSERT_TRUE(FrameClockStart());
  const uint64_t start = PresenterPresentCount();
  // This thread only sleeps and reads the count, so the presents have to come from the running
  // clock. The loop ends at ten new ones or gives up after 5000 short sleeps.
  for (int i = 0; i < 5000 && PresenterPresentCount() < start + 10; ++i) Sleep(1);
  EXPECT_GE(PresenterPresentCount(), start + 10);
}

}  // namespace
}  // namespace tarn
