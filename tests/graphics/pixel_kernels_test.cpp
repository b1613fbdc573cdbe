/*
 * Holds the plain pixel kernels as the reference and requires the faster forms to give
 * bit-identical output for the same input. Seeded random pixels go through both, each form writing
 * to its own copy of one starting buffer, and whole buffers are compared, so a stray write to a
 * pixel that should stay untouched also fails. The fixture tests call the kernel tables directly;
 * the transition blends are also checked against an independent formula, since agreement alone
 * would miss an error common to both forms. The last test goes through the surface functions
 * instead, and there the kernels have to be selected with PixelKernelsUse before the operation
 * runs.
 */
#include "graphics/pixel_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "graphics/surface_blit.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_scale.h"

namespace tarn {
namespace {

// Random pixels with the special values the shortcuts test for mixed in, so that every branch
// of every form is taken.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t n) {
  static constexpr uint32_t kSpecial[] = {0,          0x00FFFFFF, 0xFF000000, 0xFFFFFFFF,
                                          0x01FFFFFF, 0x00808080, 0xFF00FF00};
  std::vector<uint32_t> out(n);
  for (size_t i = 0; i < n;) {
    // One draw steers both choices: low bits 00 start a run of 1 to 24 pixels, and any even draw
    // takes a special value. A run therefore always repeats a special value, while an odd draw
    // gives one fully random pixel.
    const uint32_t r = rng();
    // Runs of one special value make whole vector groups take the shortcuts.
    const size_t run = (r & 3) == 0 ? 1 + (r >> 8) % 24 : 1;
    const uint32_t v = (r & 1) == 0 ? kSpecial[(r >> 2) % std::size(kSpecial)] : rng();
    // The check on i cuts the last run short, so exactly n pixels are written.
    for (size_t j = 0; j < run && i < n; ++j) out[i++] = v;
  }
  return out;
}

// The test framework builds a new fixture for each test, so each starts from the same seed and its
// data does not depend on which other tests ran before it.
class KernelsTest : public testing::Test {
 protected:
  const PixelKernels& plain = PixelKernelsPlain();
  const PixelKernels& fast = PixelKernelsFast();
  // The four-pixel forms, which the fast ones fall back to where the processor lacks AVX2.
  const PixelKernels& sse2 = PixelKernelsSse2();
  std::mt19937 rng{12345};
};

// Counts around the four- and eight-pixel steps, to cover the tails.
constexpr int32_t kCounts[] = {1, 3, 4, 5, 7, 8, 9, 15, 17, 63, 641};

TEST_F(KernelsTest, BlitRowsAgree) {
  for (int32_t n : kCounts) {
    for (int round = 0; round < 20; ++round) {
      const auto source = RandomPixels(rng, n), target = RandomPixels(rng, n),
                 mask = RandomPixels(rng, n);
      // Zero is drawn on purpose in about a third of the rounds; otherwise the value is 0 to 256,
      // both ends included.
      const uint32_t opacity = rng() % 3 == 0 ? 0 : rng() % 257;
      // Gives 1 to 254, the same range that the exhaustive weight test below walks through.
      const uint32_t weight = 1 + rng() % 254;
      // Taking the key from the source ensures that at least one pixel matches it in the low 24
      // bits; a random key would hardly ever match.
      const uint32_t key = source[rng() % n] & 0x00FFFFFF;
      // The kernels blend into the target in place, so each form needs a fresh copy. A failed
      // assertion here leaves only this lambda, and the remaining kernels are still checked.
      auto check = [&](const char* what, auto run) {
        auto a = target, b = target, c = target;
        run(plain, a.data());
        run(fast, b.data());
        run(sse2, c.data());
        ASSERT_EQ(a, b) << what << " n=" << n << " opacity=" << opacity;
        ASSERT_EQ(a, c) << what << " n=" << n << " opacity=" << opacity;
      };
      check("opacity",
            [&](const PixelKernels& k, uint32_t* t) { k.opacityMix(t, source.data(), n, weight); });
      check("masked", [&](const PixelKernels& k, uint32_t* t) {
        k.maskedMix(t, source.data(), mask.data(), n, opacity);
      });
      check("keyed",
            [&](const PixelKernels& k, uint32_t* t) { k.keyedCopy(t, source.data(), n, key); });
      // The additive and subtractive kernels accept a null mask, so both cases run. The cast gives
      // the two list entries one common type.
      for (const uint32_t* m : {mask.data(), static_cast<const uint32_t*>(nullptr)}) {
        check("additive",
              [&](const PixelKernels& k, uint32_t* t) { k.additive(t, source.data(), m, n); });
        check("subtractive",
              [&](const PixelKernels& k, uint32_t* t) { k.subtractive(t, source.data(), m, n); });
      }
    }
  }
}

// The fast forms build their lane constants from the weight: every weight, every form alike.
TEST_F(KernelsTest, OpacityAgreesForEveryWeight) {
  // 641 is 80 x 8 + 1 and also 160 x 4 + 1, so each weight passes through the vector steps and a
  // tail of one pixel.
  const auto source = RandomPixels(rng, 641), target = RandomPixels(rng, 641);
  for (uint32_t weight = 1; weight <= 254; ++weight) {
    auto a = target, b = target, c = target;
    plain.opacityMix(a.data(), source.data(), 641, weight);
    fast.opacityMix(b.data(), source.data(), 641, weight);
    sse2.opacityMix(c.data(), source.data(), 641, weight);
    ASSERT_EQ(a, b) << weight;
    ASSERT_EQ(a, c) << weight;
  }
}

// The transition blends: both forms agree with each other and with the per-channel formula
// old + floor((new - old) x w / 256), negative differences rounded down.
TEST_F(KernelsTest, TransitionBlendsAgree) {
  auto formula = [](uint32_t old, uint32_t fresh, int32_t w) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
      // The difference must be signed and floored: for old 1, new 0 and w 128 it is -0.5, which
      // floors to -1 and gives 0, where truncation would leave 1. The fourth byte of the result
      // stays 0, so the blends must clear it too.
      const int32_t o = (old >> shift) & 0xFF, d = int32_t((fresh >> shift) & 0xFF) - o;
      out |= uint32_t(o + int32_t(std::floor(d * double(w) / 256))) << shift;
    }
    return out;
  };
  for (int32_t n : kCounts) {
    for (int round = 0; round < 20; ++round) {
      const auto old = RandomPixels(rng, n), fresh = RandomPixels(rng, n);
      std::vector<uint8_t> rule(static_cast<size_t>(n));
      for (auto& v : rule) v = uint8_t(rng());
      // k runs from 0 to 2^shift inclusive, so both pure pictures occur. As a weight out of 256 it
      // is k << (8 - shift): shift 3 and k 5 give 160, and k 8 gives 256.
      const uint32_t shift = rng() % 9, k = rng() % ((1u << shift) + 1);
      const int32_t weight = int32_t(rng() % 257), step = rng() % 2 ? 1 : -1;
      const int32_t level = int32_t(rng() % 258);
      // Returns the plain result for the formula checks below. A lambda that returns a value
      // cannot use ASSERT_EQ, hence EXPECT_EQ.
      auto run = [&](auto op) {
        std::vector<uint32_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        op(plain, a.data());
        op(fast, b.data());
        EXPECT_EQ(a, b) << "n=" << n;
        return a;
      };
      const auto levels = run([&](const PixelKernels& p, uint32_t* t) {
        p.levelBlend(t, old.data(), fresh.data(), n, k, shift);
      });
      const auto gradient = run([&](const PixelKernels& p, uint32_t* t) {
        p.gradientMix(t, old.data(), fresh.data(), n, weight, step);
      });
      const auto selected = run([&](const PixelKernels& p, uint32_t* t) {
        p.ruleSelect(t, old.data(), fresh.data(), rule.data(), n, level);
      });
      const auto blended = run([&](const PixelKernels& p, uint32_t* t) {
        p.ruleBlend(t, old.data(), fresh.data(), rule.data(), n, level);
      });
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(levels[i], formula(old[i], fresh[i], int32_t(k << (8 - shift))));
        // The weight moves by one per pixel and is held within 0 to 256: from 250 with step 1,
        // pixel 10 would reach 260 and counts as 256, wholly the new picture.
        ASSERT_EQ(gradient[i], formula(old[i], fresh[i], std::clamp(weight + i * step, 0, 256)));
        // Selection copies whole pixels, fourth byte included. At level 100 the new picture shows
        // where the rule is at least 155; at level 0 only where it is 255.
        ASSERT_EQ(selected[i], rule[i] + level >= 255 ? fresh[i] : old[i]);
        // Level 0 gives at most 255 - 255 = 0, all old; level 257 gives at least 259, clamped to
        // 256, all new. In between, rule 100 at level 128 gives weight 101.
        ASSERT_EQ(blended[i],
                  formula(old[i], fresh[i], std::clamp(rule[i] + 2 * level - 255, 0, 256)));
      }
    }
  }
}

TEST_F(KernelsTest, FiltersAgree) {
  for (int32_t n : kCounts) {
    const auto pixels = RandomPixels(rng, n);
    for (auto filter : {&PixelKernels::grey, &PixelKernels::sepia, &PixelKernels::negative}) {
      auto a = pixels, b = pixels;
      (plain.*filter)(a.data(), n);
      (fast.*filter)(b.data(), n);
      ASSERT_EQ(a, b) << n;
    }
  }
  // Every grey level sum, through the vector path.
  std::vector<uint32_t> all(1 << 12);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint32_t>(i * 0x0F0F1);
  auto a = all, b = all;
  plain.grey(a.data(), static_cast<int32_t>(a.size()));
  fast.grey(b.data(), static_cast<int32_t>(b.size()));
  EXPECT_EQ(a, b);
  // Sepia's float forms against the plain doubles over every colour, fourth bytes varied.
  std::vector<uint32_t> cube(1 << 24);
  // The low 24 bits of i run through each colour once, and the product only fills the fourth byte.
  // Each such buffer takes 64 MiB, and three are alive at once.
  for (size_t i = 0; i < cube.size(); ++i)
    cube[i] = static_cast<uint32_t>(i) | (static_cast<uint32_t>(i * 0x9E3779B9u) & 0xFF000000u);
  auto c = cube, d = cube;
  plain.sepia(c.data(), static_cast<int32_t>(c.size()));
  fast.sepia(d.data(), static_cast<int32_t>(d.size()));
  EXPECT_EQ(c, d);
  // Works in place on the input itself, which saves another copy but destroys the colours, so it
  // has to come after the other two runs.
  PixelKernelsSse2().sepia(cube.data(), static_cast<int32_t>(cube.size()));
  EXPECT_EQ(c, cube);
}

TEST_F(KernelsTest, ScalersAgree) {
  struct Size {
    int32_t w, h;
  };
  for (Size s : {Size{96, 96}, Size{13, 9}, Size{640, 480}}) {
    auto source = RandomPixels(rng, static_cast<size_t>(s.w) * s.h);
    const PixelPlane in{source.data(), s.w, s.h};
    {
      // Integer division drops the remainder: 13 x 9 shrinks to 3 x 2. The calls below take the
      // row count before the column count.
      std::vector<uint32_t> a(static_cast<size_t>(s.w / 4) * (s.h / 4)), b = a;
      plain.shrink4({a.data(), s.w / 4, s.h / 4}, in, s.h / 4, s.w / 4);
      fast.shrink4({b.data(), s.w / 4, s.h / 4}, in, s.h / 4, s.w / 4);
      ASSERT_EQ(a, b) << s.w;
    }
    struct Stretch {
      int32_t x, y, w, h, sx, sy, sw, sh;
    };
    // The target is 40 x 30 throughout, so several cases overhang it: x -3 with width 50 covers
    // columns -3 to 46. Others start before the source or reach past its end, which exercises
    // clipping on both sides.
    for (Stretch t :
         {Stretch{0, 0, 40, 30, 0, 0, s.w, s.h}, Stretch{-3, 2, 50, 7, 1, 1, s.w - 2, s.h},
          Stretch{5, -4, 90, 70, -2, 3, s.w + 5, s.h - 3}, Stretch{2, 3, 1, 1, 0, 0, s.w, s.h},
          Stretch{0, 0, 160, 120, 0, 0, s.w, s.h}, Stretch{1, 1, 7, 5, 0, 0, s.w, s.h},
          // Spans of one or two pixels each way, with and without gaps at the source's edges.
          Stretch{0, 0, 60, 50, 0, 0, s.w, s.h},
          Stretch{-4, -3, 50, 40, -3, -2, s.w * 4 / 5, s.h * 4 / 5 + 2},
          // Four by four, an odd count of columns inside the target.
          Stretch{-2, 0, 33, 30, 4, 0, 132, 120}}) {
      // A random background, equal for both forms, shows whether they leave the same pixels
      // untouched where the stretch does not reach.
      std::vector<uint32_t> a = RandomPixels(rng, 40 * 30), b = a;
      plain.stretch({a.data(), 40, 30}, t.x, t.y, t.w, t.h, in, t.sx, t.sy, t.sw, t.sh);
      fast.stretch({b.data(), 40, 30}, t.x, t.y, t.w, t.h, in, t.sx, t.sy, t.sw, t.sh);
      ASSERT_EQ(a, b) << s.w << " " << t.x;
    }
  }
}

// Zooms between half and double size, as a scaling layer steps through them: spans of one or
// two pixels each way, eight or sixteen source pixels read from a span's column to the row's end.
TEST_F(KernelsTest, ZoomStretchesAgree) {
  for (int round = 0; round < 300; ++round) {
    const int32_t w = 8 + static_cast<int32_t>(rng() % 60), h = 1 + static_cast<int32_t>(rng() % 9);
    // Factors go from 0.5 to 2.0 in thousandths, drawn separately for width and height.
    const double f = 0.5 + (rng() % 1501) / 1000.0;
    const int32_t tw = std::max(1, static_cast<int32_t>(w * f));
    // A height of 1 at factor 0.5 would truncate to 0 rows, so at least one is kept.
    const int32_t th = std::max(1, static_cast<int32_t>(h * (0.5 + (rng() % 1501) / 1000.0)));
    // Mostly the whole picture, as a layer's copy; now and then shifted past either edge.
    const int32_t sx = round % 4 == 0 ? static_cast<int32_t>(rng() % 7) - 3 : 0;
    // The target shift is -4 to 4 and the source shift -3 to 3; every twelfth round draws both.
    const int32_t x = round % 3 == 0 ? static_cast<int32_t>(rng() % 9) - 4 : 0;
    auto source = RandomPixels(rng, static_cast<size_t>(w) * h);
    const PixelPlane in{source.data(), w, h};
    std::vector<uint32_t> a = RandomPixels(rng, static_cast<size_t>(tw) * th), b = a;
    plain.stretch({a.data(), tw, th}, x, 0, tw, th, in, sx, 0, w, h);
    fast.stretch({b.data(), tw, th}, x, 0, tw, th, in, sx, 0, w, h);
    ASSERT_EQ(a, b) << w << " x " << h << " to " << tw << " x " << th << " from " << sx;
  }
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The whole operations, clipping and dispatch included, in both forms on random images.
TEST(SurfaceOperationsBothForms, GiveTheSameBytes) {
  std::mt19937 rng(777);
  auto image = [&](int32_t type, int32_t w, int32_t h, bool mask) {
    auto s = std::make_unique<Surface>();
    SurfaceCreate(*s, w, h, 32);
    const auto colour = RandomPixels(rng, static_cast<size_t>(w) * h);
    std::copy(colour.begin(), colour.end(), s->colourPixels);
    if (mask) {
      SurfaceMaskCreate(*s);
      const auto m = RandomPixels(rng, static_cast<size_t>(w) * h);
      std::copy(m.begin(), m.end(), s->maskPixels);
    }
    s->type = type;
    return s;
  };
  auto run = [&](const PixelKernels& kernels, const std::function<void(Surface&)>& op,
                 const Surface& start) {
    PixelKernelsUse(kernels);
    Surface target;
    SurfaceCreate(target, start.width, start.height, 32);
    // Copies the pixels as one block, which relies on 32-bit rows lying directly one after
    // another. The start image stays unchanged, so both runs begin alike.
    std::copy_n(start.colourPixels, start.width * start.height, target.colourPixels);
    op(target);
    // The selection outlives this call, so it is set back to the fast kernels before anything else
    // uses the surface functions.
    PixelKernelsUse(PixelKernelsFast());
    return std::vector<uint32_t>(target.colourPixels,
                                 target.colourPixels + target.width * target.height);
  };
  for (int round = 0; round < 30; ++round) {
    const auto start = image(kSurfaceOpaque, 50, 40, false);
    const int32_t type = 1 + round % 5;
    // Types 1 to 3 always get a mask. Types 4 and 5 get one in rounds 3 and 4 of each ten and none
    // in rounds 8 and 9.
    const auto source = image(type, 37, 23, round % 10 < 8);
    // Positions from -20 to 39 across and -20 to 29 down let the operations overhang the 50 x 40
    // target on each side.
    const int32_t x = static_cast<int32_t>(rng() % 60) - 20,
                  y = static_cast<int32_t>(rng() % 50) - 20;
    // Reaches 299, beyond the 255 of full opacity, so out-of-range values are compared too.
    const int32_t opacity = static_cast<int32_t>(rng() % 300);
    const SurfaceRect rect{static_cast<int32_t>(rng() % 5), 1, 37, 22};
    const std::function<void(Surface&)> ops[] = {
        [&](Surface& t) { SurfaceBlit(t, x, y, *source, rect, opacity); },
        [&](Surface& t) {
          SurfaceGrey(t, {x, y, x + 30, y + 30});
        },
        [&](Surface& t) {
          SurfaceSepia(t, {x, y, x + 30, y + 30});
        },
        [&](Surface& t) {
          SurfaceNegative(t, {x, y, x + 30, y + 30});
        },
        [&](Surface& t) {
          // The source is shared by the operations of a round and each runs twice, so the type is
          // changed only for this call and then put back.
          source->type = kSurfaceOpaque;
          SurfaceStretchBlit(t, x, y, 45, 33, *source, -1, 2, 35, 20);
          source->type = type;
        },
        [&](Surface& t) { SurfaceShrink4(t, *start); },
    };
    for (const auto& op : ops)
      ASSERT_EQ(run(PixelKernelsPlain(), op, *start), run(PixelKernelsFast(), op, *start)) << round;
  }
}

}  // namespace
}  // namespace tarn
