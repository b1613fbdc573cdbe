/*
 * Checks the life of a surface and the way animation blocks are cut into patterns. A surface
 * enters a global registry when constructed and leaves it when destroyed, while creating or
 * releasing its planes does not touch that entry. A mask plane needs a colour plane first and
 * takes its kind of storage from it. Animation tables are read from 32-byte records, where an
 * all-zero record closes a pattern.
 */
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarn {
namespace {

bool Registered(const Surface& surface) {
  bool found = false;
  SurfaceRegistryVisit([&](Surface& s) { found = found || &s == &surface; });
  return found;
}

TEST(Surface, RegistryFollowsConstructionAndDestruction) {
  // The registry is global and may already hold other surfaces, so the counts are compared with
  // this one.
  const size_t before = SurfaceRegistryCount();
  auto a = std::make_unique<Surface>();
  auto b = std::make_unique<Surface>();
  EXPECT_EQ(SurfaceRegistryCount(), before + 2);
  EXPECT_TRUE(Registered(*a));
  SurfaceRelease(*a);  // stays registered
  EXPECT_TRUE(Registered(*a));
  // Kept for its address alone; after the reset it must not be dereferenced.
  const Surface* gone = a.get();
  a.reset();
  EXPECT_EQ(SurfaceRegistryCount(), before + 1);
  bool stale = false;
  SurfaceRegistryVisit([&](Surface& s) { stale = stale || &s == gone; });
  EXPECT_FALSE(stale);
  EXPECT_TRUE(Registered(*b));
}

TEST(Surface, CreateKeepsSizesAndRefusesBadOnes) {
  struct Case {
    int32_t w, h;
    bool ok;
  };
  for (Case c : {Case{3, 2, true}, Case{16384, 1, true}, Case{0, 5, false}, Case{5, -1, false},
                 Case{16385, 1, false}, Case{1, 16385, false}}) {
    Surface s;
    EXPECT_EQ(SurfaceCreate(s, c.w, c.h, 32), c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(s.type, c.ok ? kSurfaceOpaque : kSurfaceEmpty);
    // A refused size is stored all the same, so width and height do not prove that there are
    // planes.
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    EXPECT_EQ(s.colourPixels != nullptr, c.ok);
  }
}

TEST(Surface, MaskPlanesFollowTheColourPlane) {
  Surface bitmap, memory, none;
  ASSERT_TRUE(SurfaceCreate(bitmap, 2, 2, 32));
  ASSERT_TRUE(SurfaceMemoryCreate(memory, 2, 2, 32));
  ASSERT_TRUE(SurfaceMaskCreate(bitmap));
  ASSERT_TRUE(SurfaceMaskCreate(memory));
  EXPECT_TRUE(bitmap.maskPlane.bitmap);
  EXPECT_FALSE(memory.maskPlane.bitmap);
  EXPECT_TRUE(bitmap.colourBitmap());
  EXPECT_FALSE(memory.colourBitmap());
  EXPECT_FALSE(SurfaceMaskCreate(none));

  // Clearing is white for the masked types only; a memory mask is all 255 bytes, slack included.
  SurfaceMaskClear(bitmap);
  // The surface is still opaque here, so the clear writes 0; after the type change below the same
  // call writes white.
  EXPECT_EQ(bitmap.maskPixels[0], 0u);
  bitmap.type = kSurfaceAdditive;
  memory.type = kSurfaceMasked;
  SurfaceMaskClear(bitmap);
  SurfaceMaskClear(memory);
  EXPECT_EQ(bitmap.maskPixels[3], 0x00FFFFFFu);
  for (int i = 0; i < (2 + kSurfaceMemoryRowSlack) * 2; ++i)
    EXPECT_EQ(memory.maskPixels[i], 0xFFFFFFFFu);

  // The colour plane's old address turns up on the mask side: the planes change places and no
  // pixels are copied.
  const uint32_t* colour = bitmap.colourPixels;
  SurfacePlanesSwap(bitmap);
  EXPECT_EQ(bitmap.maskPixels, colour);
  EXPECT_EQ(bitmap.colourPixels[0], 0x00FFFFFFu);
}

TEST(Surface, ReleaseKeepsSizesAndAnimation) {
  Surface s;
  ASSERT_TRUE(SurfaceCreate(s, 4, 3, 32));
  s.colourFileName = "a.bmp";
  const uint8_t block[32] = {1};
  AnimationTableLoad(s.animation, block);
  SurfaceRelease(s);
  EXPECT_EQ(s.type, kSurfaceEmpty);
  EXPECT_EQ(s.colourPixels, nullptr);
  EXPECT_TRUE(s.colourFileName.empty());
  EXPECT_EQ(s.width, 4);
  EXPECT_EQ(s.animation.recordCount, 1);
}

// A pattern's length leaves out its end record. "AB0C0" has frames 0 and 1, an end at 2 and a
// frame at 3, which gives {0, 2} and {3, 1}; the last end record opens no further pattern.
TEST(AnimationTable, Patterns) {
  // Records given by a letter: 'A' a frame, '0' an all-zero end record.
  struct Case {
    const char* records;
    int32_t extraBytes;
    std::vector<std::pair<int32_t, int32_t>> patterns;  // start, length
  };
  const Case cases[] = {
      {"AB0C0", 0, {{0, 2}, {3, 1}}},
      {"AB0C", 0, {{0, 2}, {3, 1}}},
      {"AAA", 4, {{0, 3}}},  // 100 bytes: three records, four bytes ignored
      {"", 31, {}},
      {"0A", 0, {{0, 0}, {1, 1}}},
      {"A00B", 0, {{0, 1}, {2, 0}, {3, 1}}},
      {"00", 0, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    const std::string letters = c.records;
    std::vector<uint8_t> block(letters.size() * 32 + c.extraBytes, 0);
    for (size_t i = 0; i < letters.size(); ++i) {
      // One non-zero byte makes a record a frame, so the letters 'A', 'B' and 'C' all give the
      // same record.
      if (letters[i] != '0') block[i * 32 + 16] = 100;  // duration
    }
    AnimationTable table;
    AnimationTableLoad(table, block);
    // End records count as records too: "AB0C0" has five.
    EXPECT_EQ(table.recordCount, static_cast<int32_t>(letters.size())) << c.records;
    ASSERT_EQ(table.patternCount, static_cast<int32_t>(c.patterns.size())) << c.records;
    for (size_t p = 0; p < c.patterns.size(); ++p) {
      EXPECT_EQ(table.patternStart[p], c.patterns[p].first) << c.records << " " << p;
      EXPECT_EQ(table.patternLength[p], c.patterns[p].second) << c.records << " " << p;
    }
  }
}

}  // namespace
}  // namespace tarn
