#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "display_test_window.h"
#include "graphics/graphic_layers_compose_3d.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_tile.h"
#include "support/message_box_capture.h"

namespace tarn {
namespace {

uint32_t& At(Surface& s, uint32_t* plane, int32_t x, int32_t y) {
  return s.Row(plane, y)[x];
}

void Noise(Surface& s, int32_t w, int32_t h, uint32_t seed) {
  ASSERT_TRUE(SurfaceCreate(s, w, h, 32));
  std::mt19937 random(seed);
  for (int32_t i = 0; i < w * h; ++i) s.colourPixels[i] = random() & 0x00FFFFFF;
}

// A masked picture whose mask runs through every transparency.
void MaskedNoise(Surface& s, int32_t w, int32_t h, uint32_t seed) {
  Noise(s, w, h, seed);
  ASSERT_TRUE(SurfaceMaskCreate(s));
  s.type = kSurfaceMasked;
  for (int32_t i = 0; i < w * h; ++i) s.maskPixels[i] = uint32_t((i * 7) % 256) * 0x010101u;
}

class DisplayTest : public DisplayTestWindow {
 protected:
  Surface glyphs;

  // Every drawing path without transforms: opaque, masked and colour-keyed pictures, a text
  // window with transmittance, and sprites cut from a masked sheet.
  void SceneBuild() {
    Noise(Layer(0).image, 640, 480, 1);
    MaskedNoise(Layer(1, 100, 40).image, 300, 400, 2);
    GraphicLayer& keyed = Layer(2, 333, 17);
    Noise(keyed.image, 100, 50, 3);
    keyed.image.type = kSurfaceKeyed;
    for (int32_t x = 0; x < 100; x += 3)
      At(keyed.image, keyed.image.colourPixels, x, 9) = keyed.image.colourPixels[0] & 0xFFFFFF;
    GraphicLayer& text = Layer(kTextWindowLayer, 24, 382);
    Noise(text.image, 592, 98, 4);
    MaskedNoise(glyphs, 24 * 23, 24 * 3, 5);
    for (int32_t i = 0; i < 40; ++i) {
      auto sprite = std::make_unique<Sprite>();
      const SpriteFrame frame{(i % 23) * 24, (i / 23) * 24, 24, 24, 0, 0, 0, kFrameShow};
      SpriteFramesBind(*sprite, &glyphs, 10 + (i % 20) * 24, 5 + (i / 20) * 30, 0, 1, &frame, 1);
      sprite->kind = kSpriteLayerPicture;
      SpriteAdd(text, sprite);
    }
  }
};

TEST_F(DisplayTest, GdiPresentsTheComposedFrame) {
  Open(Renderer::Gdi);
  SceneBuild();
  const PresentedFrame frame = Present();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(ChannelDifference(frame.pixels, Software()), 0);
}

// Rectangles of the ground painted over, each presented with its dirty rectangle: only it is
// drawn again (with a pixel around it) over the picture the buffer kept, edges and corners
// included, and the window shows the composition at every step.
TEST_F(DisplayTest, GdiRedrawsOnlyTheDirtyRectangleOverTheKeptPicture) {
  Open(Renderer::Gdi);
  SceneBuild();
  Present();
  Surface& ground = Manager().first->image;
  const FrameRect changes[] = {{200, 100, 210, 108}, {0, 0, 3, 3},        {637, 477, 640, 480},
                               {330, 10, 440, 70},   {20, 380, 620, 480}, {0, 240, 640, 241}};
  uint32_t colour = 0x00123456;
  for (const FrameRect& r : changes) {
    SCOPED_TRACE(testing::Message() << r.left << "," << r.top << " " << r.right << "," << r.bottom);
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) At(ground, ground.colourPixels, x, y) = colour;
    }
    colour += 0x00203040;
    DirtyRectAdd(Manager(), r.left, r.top, r.right, r.bottom);
    ASSERT_TRUE(WindowUpdateLocked(GameWindowGet()));
    EXPECT_EQ(ChannelDifference(PresenterLastFrame().pixels, Software()), 0);
    const FrameRect drawn = PresenterFrameRedrawn();
    EXPECT_EQ(drawn.left, std::max(r.left - 1, 0));
    EXPECT_EQ(drawn.top, std::max(r.top - 1, 0));
    EXPECT_EQ(drawn.right, std::min(r.right + 1, 640));
    EXPECT_EQ(drawn.bottom, std::min(r.bottom + 1, 480));
  }
}

// A window larger than the game scales the picture: the first present after the resize draws
// the whole frame, whatever its dirty rectangle; later ones redraw a change with the pixels the
// filter mixes it into, and look as a whole present does. (The offscreen driver's buffer keeps
// the window's first size, so the change is made where it shows: low on the left.)
TEST_F(DisplayTest, GdiScaledPictureRedrawnInPartMatchesAWholePresent) {
  Open(Renderer::Gdi);
  SceneBuild();
  Present();
  Surface& ground = Manager().first->image;
  const auto paint = [&](const FrameRect& r, uint32_t colour) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) At(ground, ground.colourPixels, x, y) = colour;
    }
    DirtyRectAdd(Manager(), r.left, r.top, r.right, r.bottom);
    EXPECT_TRUE(WindowUpdateLocked(GameWindowGet()));
  };
  ASSERT_TRUE(WindowPlace(GameWindowGet().handle, 0, 0, 1000, 700));
  paint({301, 301, 305, 304}, 0x00FFFFFF);
  const PresentedFrame resized = PresenterLastFrame();
  ASSERT_EQ(resized.width, 933);  // 700 / 480 of the game's width
  EXPECT_EQ(PresenterFrameRedrawn().right, resized.width);
  // Its right edge lands just short of a viewport pixel that the filter still mixes it into.
  paint({45, 250, 48, 252}, 0x00FF00FF);
  const PresentedFrame part = PresenterLastFrame();
  const FrameRect drawn = PresenterFrameRedrawn();
  EXPECT_LT(drawn.right - drawn.left, 10);
  EXPECT_LT(drawn.bottom - drawn.top, 10);
  EXPECT_EQ(ChannelDifference(part.pixels, Present().pixels), 0);
}

TEST_F(DisplayTest, Direct3DMatchesTheSoftwareComposition) {
  Open(Renderer::Direct3D);
  SceneBuild();
  const uint64_t calls = PresenterDrawCallCount();
  const PresentedFrame frame = Present();
  size_t where = 0;
  EXPECT_LE(ChannelDifference(frame.pixels, Software(), &where), 2)
      << "at " << where % 640 << "," << where / 640;
  // One batch per surface: four pictures and one glyph sheet.
  EXPECT_EQ(PresenterDrawCallCount() - calls, 5u);
}

TEST_F(DisplayTest, Direct3DReproducesAnOpaqueWindowSizedLayerExactly) {
  Open(Renderer::Direct3D);
  Noise(Layer(0).image, 640, 480, 9);
  const PresentedFrame frame = Present();
  EXPECT_EQ(ChannelDifference(frame.pixels, Software()), 0);
}

TEST_F(DisplayTest, TallWindowIsNeitherCroppedNorStretched) {
  Open(Renderer::Direct3D, 240, 320);
  Noise(Layer(0).image, 240, 320, 10);
  const PresentedFrame frame = Present();
  ASSERT_EQ(frame.width, 240);
  EXPECT_EQ(ChannelDifference(frame.pixels, Software()), 0);
}

// The vertex alpha is 255 - transmittance x 0.255, truncated (software composition takes
// trunc(transmittance x 0.255) as the opacity, so the two differ by one step at some values).
TEST_F(DisplayTest, TransmittanceIsTheVertexAlpha) {
  Open(Renderer::Direct3D, 32, 32);
  ASSERT_TRUE(SurfaceCreate(Layer(0).image, 32, 32, 32));
  GraphicLayer& white = Layer(1);
  ASSERT_TRUE(SurfaceCreate(white.image, 32, 32, 32));
  for (int32_t i = 0; i < 32 * 32; ++i) white.image.colourPixels[i] = 0xFFFFFF;
  GraphicLayer& sprites = Layer(2);
  ASSERT_TRUE(SurfaceCreate(sprites.image, 32, 32, 32));
  sprites.image.type = kSurfaceEmpty;  // only its sprite is drawn
  auto sprite = std::make_unique<Sprite>();
  const SpriteFrame part{0, 0, 8, 8, 0, 0, 0, kFrameShow};
  SpriteFramesBind(*sprite, &white.image, 16, 16, 0, 1, &part, 1);
  SpriteAdd(sprites, sprite);
  struct Case {
    double transmittance;
    uint32_t grey;
  } cases[] = {{0, 255}, {300, 178}, {500, 127}, {1000, 0}, {-50, 255}, {1500, 0}};
  for (const Case& c : cases) {
    white.transmittance = c.transmittance;
    sprites.transmittance = c.transmittance;
    const PresentedFrame frame = Present();
    EXPECT_LE(ChannelDifference({frame.pixels[0]}, {c.grey * 0x010101u}), 1) << c.transmittance;
    // The sprite over the layer: both at the same alpha.
    const double a = c.grey / 255.0;
    const uint32_t both = uint32_t(255 * (a + (1 - a) * a) + 0.5);
    EXPECT_LE(ChannelDifference({frame.pixels[20 * 32 + 20]}, {both * 0x010101u}), 1)
        << c.transmittance;
  }
}

// Each shader on known colours over black: grey, sepia and negative from a filter layer above,
// the thresholds from the picture's own shader mode.
TEST_F(DisplayTest, PixelShadersOnKnownColours) {
  Open(Renderer::Direct3D, 64, 32);
  ASSERT_TRUE(SurfaceCreate(Layer(0).image, 64, 32, 32));  // black ground
  GraphicLayer& picture = Layer(1);
  ASSERT_TRUE(SurfaceCreate(picture.image, 64, 32, 32));
  const uint32_t colour = 0x00C08040;  // red 0xC0, green 0x80, blue 0x40
  for (int32_t i = 0; i < 64 * 32; ++i) picture.image.colourPixels[i] = colour;
  GraphicLayer& filter = Layer(2);
  filter.image.type = kSurfaceFilterNone;
  struct Case {
    int32_t type;
    uint32_t expected;
  } filters[] = {
      // grey = 0.299 r + 0.587 g + 0.114 b
      {kSurfaceFilterGrey, 0x008C8C8C},
      {kSurfaceFilterSepia, 0x00846E50},
      {kSurfaceFilterNegative, 0x003F7FBF},
      {kSurfaceFilterNone, colour},
  };
  for (const Case& c : filters) {
    filter.image.type = c.type;
    const PresentedFrame frame = Present();
    EXPECT_LE(ChannelDifference({frame.pixels[5]}, {c.expected}), 2) << c.type;
  }
  filter.visible = 0;

  // Alphas 126, 127 and 128 against the vertex alpha 127 of transmittance 500: equal bytes
  // keep the texel.
  ASSERT_TRUE(SurfaceMaskCreate(picture.image));
  picture.image.type = kSurfaceMasked;
  picture.transmittance = 500;
  for (int32_t x = 0; x < 64; ++x) {
    const uint32_t alpha = x < 16 ? 126 : x < 32 ? 127 : x < 48 ? 128 : 0;
    for (int32_t y = 0; y < 32; ++y)
      At(picture.image, picture.image.maskPixels, x, y) = (255 - alpha) * 0x010101u;
  }
  picture.image.tiles.clear();
  picture.image.shaderMode = 1;
  PresentedFrame frame = Present();
  EXPECT_EQ(frame.pixels[8] & 0xFFFFFF, colour);
  EXPECT_EQ(frame.pixels[24] & 0xFFFFFF, colour);
  EXPECT_EQ(frame.pixels[40] & 0xFFFFFF, 0u);
  // Soft threshold: alpha = 2 x 127 - texel alpha, so 128 gives 126 / 255 of the colour, 0 all.
  picture.image.shaderMode = 2;
  frame = Present();
  EXPECT_LE(ChannelDifference({frame.pixels[40]}, {0x005F3F1F}), 2);
  EXPECT_LE(ChannelDifference({frame.pixels[56]}, {0x00BF7F3F}), 2);
}

TEST_F(DisplayTest, CaptureReadsTheComposedScene) {
  Open(Renderer::Direct3D);
  SceneBuild();
  Manager().captureRequest = 1;
  const PresentedFrame frame = Present();
  EXPECT_EQ(Manager().captureRequest, 0);
  const ScreenCopy& copy = DisplayStateGet().screenCopySurface;
  ASSERT_EQ(copy.width, 640);
  ASSERT_EQ(copy.height, 480);
  EXPECT_EQ(ChannelDifference(copy.pixels, frame.pixels), 0);
  Surface transition;
  transition.width = 640;
  transition.height = 480;
  {
    RecursiveLockGuard guard(RenderLockGet());
    SurfaceTilesCapture(transition);
  }
  EXPECT_EQ(*transition.tiles.front().tileTexture->Texel(300, 200), copy.pixels[200 * 640 + 300]);
}

TEST_F(DisplayTest, MissingShadersGiveTheBoxAndGdiRendering) {
  setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  ASSERT_TRUE(UiThreadInit());
  GameWindow& window = GameWindowGet();
  ASSERT_TRUE(window.WindowCreate());
  DisplayStateGet().direct3D = true;
  PresenterShadersRefuse(true);
  MessageBoxCapture boxes;
  EXPECT_FALSE(Direct3DDeviceCreate(window.handle, 640, 480, false, false, false));
  PresenterShadersRefuse(false);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Direct3D DeviceCreateError");
  EXPECT_EQ(boxes.Boxes()[0].text,
            "PixelShader Not Found\n\nThe graphic mode is made the ordinary mode.");
  EXPECT_EQ(boxes.Boxes()[0].buttons, "ok");
  EXPECT_FALSE(Direct3DRendering());
  // Full-screen switches then never touch the device.
  EXPECT_TRUE(DisplayFullScreenSet(window.handle, 640, 480));
  EXPECT_EQ(DisplayStateGet().fullScreenRequest.load(), 0);
}

TEST_F(DisplayTest, FullScreenRequestRecreatesTheDeviceOnlyWhenItChanged) {
  Open(Renderer::Direct3D);
  Noise(Layer(0).image, 640, 480, 11);
  Present();
  Surface& image = Manager().first->image;
  ASSERT_FALSE(image.tiles.empty());
  RecursiveLockGuard guard(RenderLockGet());
  EXPECT_TRUE(DisplayModeApply());
  EXPECT_FALSE(image.tiles.empty());
  EXPECT_TRUE(DisplayFullScreenSet(GameWindowGet().handle, 640, 480));
  EXPECT_EQ(DisplayStateGet().fullScreenRequest.load(), 1);
  EXPECT_TRUE(DisplayModeApply());
  EXPECT_TRUE(image.tiles.empty());  // every texture comes back at the next draw
  EXPECT_EQ(DisplayStateGet().fullScreenApplied, 1);
  EXPECT_TRUE(Direct3DRendering());
  const PresentedFrame frame = Present();
  EXPECT_EQ(ChannelDifference(frame.pixels, Software()), 0);
}

TEST_F(DisplayTest, TexturesFreedOnAnotherThreadAreDeletedAtTheNextPresent) {
  Open(Renderer::Direct3D, 64, 64);
  Noise(Layer(0).image, 64, 64, 13);
  Present();
  ASSERT_EQ(PresenterTextureDeletesPending(), 0u);
  std::thread([this] { GraphicLayerDelete(Manager(), 0); }).join();
  EXPECT_EQ(PresenterTextureDeletesPending(), 1u);
  Present();
  EXPECT_EQ(PresenterTextureDeletesPending(), 0u);
}

// Quadrants of four colours, scaled about the window's origin and turned a quarter clockwise
// about their middle: the pivots are window coordinates.
TEST_F(DisplayTest, LayerScaleAndRotationMoveItsTiles) {
  Open(Renderer::Direct3D, 128, 128);
  ASSERT_TRUE(SurfaceCreate(Layer(0).image, 128, 128, 32));  // black ground
  GraphicLayer& quads = Layer(1, 32, 32);
  ASSERT_TRUE(SurfaceCreate(quads.image, 32, 32, 32));
  const uint32_t colours[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x)
      At(quads.image, quads.image.colourPixels, x, y) = colours[(y / 16) * 2 + x / 16];
  }
  auto colour_at = [](const PresentedFrame& frame, int32_t x, int32_t y) {
    return frame.pixels[size_t(y) * 128 + x] & 0xFFFFFF;
  };
  quads.scaled = 1;
  quads.scaleX = quads.scaleY = 2.0;
  PresentedFrame frame = Present();
  EXPECT_EQ(colour_at(frame, 72, 72), colours[0]);  // (32..64) doubled from (0, 0)
  EXPECT_EQ(colour_at(frame, 120, 72), colours[1]);
  EXPECT_EQ(colour_at(frame, 72, 120), colours[2]);
  EXPECT_EQ(colour_at(frame, 40, 40), 0u);
  quads.scaled = 0;
  quads.angle = 500;
  quads.rotateCentreX = quads.rotateCentreY = 48;
  frame = Present();
  EXPECT_EQ(colour_at(frame, 56, 40), colours[0]);  // the top-left quadrant went to the top right
  EXPECT_EQ(colour_at(frame, 56, 56), colours[1]);
  EXPECT_EQ(colour_at(frame, 40, 40), colours[2]);
  EXPECT_EQ(colour_at(frame, 40, 56), colours[3]);
}

TEST_F(DisplayTest, CameraCoversTheGameExactlyForEveryShape) {
  for (auto [w, h] : {std::pair{640, 480}, {480, 640}, {800, 800}}) {
    const DisplayMatrix camera = DisplayCameraMatrix(w, h, 0, 0, 0);
    const auto top_left = DisplayMatrixProject(camera, 0, 0);
    const auto bottom_right = DisplayMatrixProject(camera, float(w), float(h));
    EXPECT_NEAR(top_left[0], -1, 1e-5) << w;
    EXPECT_NEAR(top_left[1], 1, 1e-5) << w;
    EXPECT_NEAR(bottom_right[0], 1, 1e-5) << w;
    EXPECT_NEAR(bottom_right[1], -1, 1e-5) << w;
  }
  // The shake's offsets move the picture in view space.
  const auto moved = DisplayMatrixProject(DisplayCameraMatrix(640, 480, 32, 0, 0), 320, 240);
  EXPECT_NEAR(moved[0], 0.1, 1e-5);
}

// Pixels no layer covers are black in both renderers, also after a frame that covered them.
TEST_F(DisplayTest, UncoveredPixelsAreBlackInBothRenderers) {
  for (Renderer renderer : {Renderer::Gdi, Renderer::Direct3D}) {
    SCOPED_TRACE(renderer == Renderer::Gdi ? "GDI" : "Direct3D");
    Open(renderer, 64, 64);
    GraphicLayer& back = Layer(0);
    Noise(back.image, 64, 64, 11);
    Present();
    Noise(Layer(1, 8, 8).image, 16, 16, 12);
    back.visible = 0;
    const PresentedFrame frame = Present();
    ASSERT_EQ(frame.pixels.size(), 64u * 64u);
    EXPECT_EQ(frame.pixels[40 * 64 + 40] & 0xFFFFFF, 0u);
    EXPECT_EQ(ChannelDifference(frame.pixels, Software()), 0);
    TearDown();
  }
}

// Additive pictures add their colour, subtractive ones take it away, in Direct3D as in software.
TEST_F(DisplayTest, AdditiveAndSubtractivePicturesBlendInDirect3D) {
  Open(Renderer::Direct3D, 128, 64);
  Noise(Layer(0).image, 128, 64, 13);
  GraphicLayer& added = Layer(1, 0, 0);
  Noise(added.image, 64, 64, 14);
  added.image.type = kSurfaceAdditive;
  GraphicLayer& taken = Layer(2, 64, 0);
  Noise(taken.image, 64, 64, 15);
  taken.image.type = kSurfaceSubtractive;
  const PresentedFrame frame = Present();
  size_t where = 0;
  EXPECT_LE(ChannelDifference(frame.pixels, Software(), &where), 1)
      << "at " << where % 128 << "," << where / 128;
}

// A surface wider and taller than the largest texture is drawn from several sheets.
TEST_F(DisplayTest, SurfacesAboveTheTextureLimitAreDrawnFromSeveralSheets) {
  PresenterTextureMaxSideLimit(64);
  Open(Renderer::Direct3D, 160, 100);
  Noise(Layer(0).image, 160, 100, 16);
  const uint64_t calls = PresenterDrawCallCount();
  const PresentedFrame frame = Present();
  PresenterTextureMaxSideLimit(0);
  EXPECT_EQ(ChannelDifference(frame.pixels, Software()), 0);
  // 5 x 4 tiles in blocks of 2 x 2: three by two sheets, one draw each.
  EXPECT_EQ(PresenterDrawCallCount() - calls, 6u);
}

}  // namespace
}  // namespace tarn
