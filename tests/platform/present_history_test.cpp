#include "platform/present_history.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tarn {
namespace {

constexpr int32_t kWidth = 24, kHeight = 16;
constexpr int kGarbage = -7, kMenu = -1;
using Picture = std::vector<int>;

void Fill(Picture& picture, const FrameRect& rect, int value) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) picture[size_t(y) * kWidth + x] = value;
  }
}

void Copy(const Picture& from, Picture& to, const FrameRect& rect) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
      to[size_t(y) * kWidth + x] = from[size_t(y) * kWidth + x];
    }
  }
}

// Back buffers taken in turn; one never drawn into has age 0.
struct SwapChain {
  explicit SwapChain(size_t count)
      : buffers(count, Picture(size_t(kWidth) * kHeight, kGarbage)), drawn_at(count, -1) {}
  int Age() const { return drawn_at[back] < 0 ? 0 : int(presents - drawn_at[back]); }
  void Swap() {
    drawn_at[back] = presents++;
    back = (back + 1) % buffers.size();
  }
  std::vector<Picture> buffers;
  std::vector<int64_t> drawn_at;
  int64_t presents = 0;
  size_t back = 0;
};

FrameRect RandomRect(std::mt19937& random) {
  const int32_t left = int32_t(random() % kWidth), top = int32_t(random() % kHeight);
  return {left, top, left + 1 + int32_t(random() % (kWidth - left)),
          top + 1 + int32_t(random() % (kHeight - top))};
}

// Every present redraws only what the history names onto whichever buffer the chain hands out,
// with changes not known, menus drawn over the picture and layout changes (the buffers keep
// their ages but hold pictures of no use) among small changes.
TEST(PresentHistory, BackBuffersAlwaysShowThePicture) {
  for (size_t buffers : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << buffers << " buffers");
    std::mt19937 random{uint32_t(buffers)};
    SwapChain chain(buffers);
    PresentHistory history;
    Picture picture(size_t(kWidth) * kHeight, 0);
    int partial = 0;
    for (int step = 1; step <= 400; ++step) {
      const uint32_t roll = random() % 20;
      const FrameRect changed = roll == 0 ? FrameRect{0, 0, kWidth, kHeight} : RandomRect(random);
      Fill(picture, changed, step);
      if (roll == 1) {
        history.Clear();
        for (Picture& buffer : chain.buffers) Fill(buffer, {0, 0, kWidth, kHeight}, kGarbage);
      }
      const auto region = history.Region(chain.Age(), roll == 0 ? nullptr : &changed);
      Picture& back = chain.buffers[chain.back];
      Copy(picture, back, region.value_or(FrameRect{0, 0, kWidth, kHeight}));
      partial += region.has_value();
      ASSERT_EQ(back, picture) << "step " << step;
      const bool menu = roll == 2;
      if (menu) Fill(back, RandomRect(random), kMenu);
      history.Record(roll == 0 ? nullptr : &changed, !menu);
      chain.Swap();
    }
    EXPECT_GT(partial, 200);
  }
}

}  // namespace
}  // namespace tarn
