// Pictures into layers.

#include "commands/graphic_layer_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/display_test_window.h"
#include "support/image_files.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Runs script commands that load, show, move, swap, filter and copy pictures in graphic layers,
// then checks the layers they leave behind. Tests built on TextWindowKit pass script text to
// LoadAndRun and look the results up by layer number in kit.manager, where layer 10 already exists
// as the text window's layer. Layers outlive a LoadAndRun call, so a second script on the same kit
// starts from what the first one left. The last test calls the copy command directly on a real
// display window, because it checks presented frames and not a composed surface.
TEST(GraphicLoadTest, LoadsIntoANewOrExistingLayerAndShowsIt) {
  TempGameFolder folder;
  folder.Write("red.bmp", BmpFile(4, 2, 24, std::vector<uint32_t>(8, 0x00FF0000)));
  TextWindowKit kit;
  ASSERT_TRUE(
      kit.LoadAndRun("GraphicLoad(3, \"red.bmp\")\nGraphicLoad(10, \"red.bmp\", 7, 8)\n"
                     "GraphicLoad(4)"));
  GraphicLayer* layer = GraphicLayerFind(kit.manager, 3);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->visible, 1);
  EXPECT_EQ(layer->image.width, 4);
  // The load into 10 reuses the text window's layer: the kit's pointer still holds and now carries
  // the two-row picture.
  EXPECT_EQ(kit.text_layer->image.height, 2);
  EXPECT_EQ(kit.text_layer->x, 7);
  EXPECT_EQ(kit.text_layer->y, 8);
  // Too few arguments load nothing; the layer is made all the same.
  ASSERT_NE(GraphicLayerFind(kit.manager, 4), nullptr);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 4)->image.colourPixels, nullptr);

  Surface frame;
  kit.Compose(frame);
  // Point (1, 1) lies inside layer 3's 4 x 2 picture at the origin and outside layer 10's, which
  // starts at (7, 8).
  EXPECT_EQ(TextWindowKit::PixelAt(frame, 1, 1), 0xFF0000u);
}

TEST(GraphicLoadTest, AMissingFileShowsTheLoaderBoxAndLeavesTheLayerEmpty) {
  TempGameFolder folder;
  TextWindowKit kit;
  // The answer has to be queued before the script runs, since the box comes up during the load.
  MessageBoxCapture boxes("ignore");
  ASSERT_TRUE(kit.LoadAndRun("GraphicLoad(3, \"none.bmp\")"));
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
  EXPECT_EQ(boxes.Boxes()[0].answer, "ignore");
  GraphicLayer* layer = GraphicLayerFind(kit.manager, 3);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->image.colourPixels, nullptr);
}

// One script line and the state layer 3 must have after it. A non-zero x shows that the position
// arguments were read from the right places, with or without a mask name before them.
struct LoadCase {
  std::string script;
  int32_t type;
  uint8_t visible;
  double x;
};

// The third argument decides the form: a string is a mask name, a number starts the position. An
// empty mask name gives a keyed picture, even under ADD. The blend variants also depend on the
// picture: with a position, ADD leaves the plain bitmap opaque but makes the PNG with alpha
// additive, while the two-argument ADD makes even the bitmap additive.
TEST(GraphicLoadTest, LoaderFamilyTypesAndVisibility) {
  TempGameFolder folder;
  folder.Write("o.bmp", BmpFile(4, 2, 24, std::vector<uint32_t>(8, 0x00FF0000)));
  folder.Write("k.bmp", BmpFile(4, 2, 24, std::vector<uint32_t>(8, 0x00000000)));
  folder.Write("m.png", PngFile(2, 1, 6, 8, {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x40}));
  const std::vector<LoadCase> cases{
      {"GraphicLoad(3, \"o.bmp\")", kSurfaceOpaque, 1, 0},
      {"GraphicLoad(3, \"m.png\")", kSurfaceMasked, 1, 0},
      {"GraphicLoad(3, \"o.bmp\", \"\")", kSurfaceKeyed, 1, 0},
      {"GraphicLoad(3, \"o.bmp\", \"k.bmp\", 5, 6)", kSurfaceMasked, 1, 5},
      {"GraphicLoadADD(3, \"o.bmp\")", kSurfaceAdditive, 1, 0},
      {"GraphicLoadADD(3, \"o.bmp\", 5, 6)", kSurfaceOpaque, 1, 5},
      {"GraphicLoadADD(3, \"m.png\", 5, 6)", kSurfaceAdditive, 1, 5},
      {"GraphicLoadADD(3, \"o.bmp\", \"k.bmp\")", kSurfaceAdditive, 1, 0},
      {"GraphicLoadADD(3, \"o.bmp\", \"\")", kSurfaceKeyed, 1, 0},
      {"GraphicLoadSUB(3, \"o.bmp\")", kSurfaceOpaque, 1, 0},
      {"GraphicLoadSUB(3, \"m.png\")", kSurfaceSubtractive, 1, 0},
      {"GraphicLoadHide(3, \"o.bmp\")", kSurfaceOpaque, 0, 0},
      {"GraphicLoadHide(3, \"o.bmp\", \"\", 7, 8)", kSurfaceKeyed, 0, 7},
      {"GraphicLoadHideADD(3, \"m.png\", 7, 8)", kSurfaceAdditive, 0, 7},
      {"GraphicLoadHideSUB(3, \"o.bmp\", \"k.bmp\")", kSurfaceSubtractive, 0, 0},
      // Counts outside 2 to 5 make the layer and load nothing.
      {"GraphicLoadADD(3)", kSurfaceEmpty, 0, 0},
      {"GraphicLoadSUB(3, \"o.bmp\", 1, 2, 3, 4)", kSurfaceEmpty, 0, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.script);
    // A fresh kit for each case, so layer 3 never carries a type, position or visibility over from
    // the case before.
    TextWindowKit kit;
    ASSERT_TRUE(kit.LoadAndRun(c.script));
    const GraphicLayer* layer = GraphicLayerFind(kit.manager, 3);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->image.type, c.type);
    EXPECT_EQ(layer->visible, c.visible);
    EXPECT_EQ(layer->x, c.x);
  }
}

// GraphicVisible with a second argument sets the state and returns the new one: layer 3 is shown,
// so the 0 in Flag[1] is not the old value. A missing layer or no argument gives -1. Hiding layer
// 98 must not create it.
TEST(GraphicLayerCommandsTest, ShowHideVisibleAndTheirMissingLayers) {
  TextWindowKit kit;
  GraphicLayerCreate(kit.manager, 3);
  ASSERT_TRUE(
      kit.LoadAndRun("GraphicShow(3)\nFlag[0] = GraphicVisible(3)\nFlag[1] = GraphicVisible(3, 0)\n"
                     "Flag[2] = GraphicVisible(99)\nFlag[3] = GraphicVisible()\nGraphicShow()\n"
                     "GraphicHide(98)\nGraphicMove(3, 5)\nGraphicMove(3, 5, 6)"));
  const auto& flags = kit.context->flags;
  EXPECT_EQ((std::vector<int32_t>{flags[0], flags[1], flags[2], flags[3]}),
            (std::vector<int32_t>{1, 0, -1, -1}));
  const GraphicLayer* layer = GraphicLayerFind(kit.manager, 3);
  EXPECT_EQ(layer->visible, 0);
  EXPECT_EQ(layer->x, 5);
  EXPECT_EQ(layer->y, 6);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 98), nullptr);
}

// Layer numbers in list order.
std::vector<int32_t> Numbers(const GraphicLayerManager& manager) {
  // Besides collecting the numbers, the walk checks that each next link is matched by a prev link,
  // so a swap that relinks only one direction fails here.
  std::vector<int32_t> numbers;
  for (const GraphicLayer* l = manager.first; l != nullptr; l = l->next) {
    numbers.push_back(l->number);
    EXPECT_TRUE(l->next == nullptr || l->next->prev == l);
  }
  EXPECT_TRUE(manager.last == nullptr || manager.last->next == nullptr);
  return numbers;
}

TEST(GraphicLayerCommandsTest, SwapExchangesPlacesAndNumbers) {
  TextWindowKit kit;
  GraphicLayer* three = GraphicLayerCreate(kit.manager, 3);
  GraphicLayer* five = GraphicLayerCreate(kit.manager, 5);
  GraphicLayer* eight = GraphicLayerCreate(kit.manager, 8);
  ASSERT_TRUE(kit.LoadAndRun("GraphicSwap(3, 8)"));
  EXPECT_EQ(Numbers(kit.manager), (std::vector<int32_t>{3, 5, 8, 10}));
  // Comparing pointers shows that the layer objects themselves changed numbers; the number list
  // alone looks the same before and after.
  EXPECT_EQ(GraphicLayerFind(kit.manager, 3), eight);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 8), three);
  // Neighbours.
  ASSERT_TRUE(kit.LoadAndRun("GraphicSwap(5, 8)"));
  // After the first swap layer 8 is the object three, so this one exchanges five and three, which
  // stand side by side and link to each other.
  EXPECT_EQ(Numbers(kit.manager), (std::vector<int32_t>{3, 5, 8, 10}));
  EXPECT_EQ(GraphicLayerFind(kit.manager, 5), three);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 8), five);
  // One missing: the other takes its number. Neither, or a layer with itself: nothing.
  ASSERT_TRUE(
      kit.LoadAndRun("GraphicSwap(3, 20)\nGraphicSwap(40, 41)\nGraphicSwap(5, 5)\n"
                     "GraphicSwap(5)"));
  // The object eight held number 3 and takes 20, which also moves it behind layer 10 to keep the
  // list ascending.
  EXPECT_EQ(Numbers(kit.manager), (std::vector<int32_t>{5, 8, 10, 20}));
  EXPECT_EQ(GraphicLayerFind(kit.manager, 20), eight);
}

TEST(GraphicLayerCommandsTest, DeletingTheTextWindowsLayerLeavesTextOutputSafe) {
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun("GraphicDelete(10)\nStrOut(\"after\")\nGraphicFilter(12, 2)"));
  EXPECT_EQ(GraphicLayerFind(kit.manager, 10), nullptr);
  EXPECT_EQ(kit.context->text_window_layer, nullptr);
  // Layer 12 came from the first script's filter; making it the text window's layer lets the next
  // script replace that layer while text output points at it.
  kit.context->text_window_layer = GraphicLayerFind(kit.manager, 12);
  ASSERT_TRUE(kit.LoadAndRun("GraphicFilter(12, 9)\nStrOut(\"again\")"));
  // The pointer is cleared although a layer 12 exists again, so the layer is looked up anew below.
  EXPECT_EQ(kit.context->text_window_layer, nullptr);
  const GraphicLayer* filter = GraphicLayerFind(kit.manager, 12);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->image.type, kSurfaceEmpty) << "a kind outside 1 to 4 leaves an empty layer";
  EXPECT_EQ(filter->visible, 1);
  // The kit's pointer was to layer 10, which the script deleted, so it must not be kept.
  kit.text_layer = nullptr;
}

// Scale arguments are thousandths: 2000 becomes 2 and 500 becomes 0.5. Angle and transmittance are
// stored as given. The closing GraphicScale with one factor is too short and changes nothing, and
// a filter without a kind makes no layer, unlike a load with too few arguments.
TEST(GraphicLayerCommandsTest, FilterKindsAndSettersOfScaleRotationTransmittance) {
  TextWindowKit kit;
  GraphicLayer* layer = GraphicLayerCreate(kit.manager, 4);
  ASSERT_TRUE(
      kit.LoadAndRun("GraphicFilter(20, 1)\nGraphicFilter(21, 4)\nGraphicFilter(22)\n"
                     "GraphicScale(4, 2000, 500)\nGraphicScaleCenter(4, 7, 9)\n"
                     "GraphicRotate(4, 250)\nGraphicRotateCenter(4, 3, 2)\n"
                     "GraphicTransmittance(4, 300)\nGraphicScale(4, 5)"));
  EXPECT_EQ(GraphicLayerFind(kit.manager, 20)->image.type, kSurfaceFilterSepia);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 21)->image.type, kSurfaceFilterNone);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 22), nullptr);
  EXPECT_EQ(layer->scaleX, 2);
  EXPECT_EQ(layer->scaleY, 0.5);
  EXPECT_EQ(layer->scaled, 1);
  EXPECT_EQ(layer->scaleCentreY, 9);
  EXPECT_EQ(layer->angle, 250);
  EXPECT_EQ(layer->rotateCentreX, 3);
  EXPECT_EQ(layer->transmittance, 300);
  // Full size in both directions clears the scaled flag again.
  ASSERT_TRUE(kit.LoadAndRun("GraphicScale(4, 1000, 1000)"));
  EXPECT_EQ(layer->scaled, 0);
}

TEST(GraphicLayerCommandsTest, CopyDrawsIntoThePictureAndDirtiesWhereItIsShown) {
  TempGameFolder folder;
  folder.Write("red.bmp", BmpFile(4, 4, 24, std::vector<uint32_t>(16, 0x00FF0000)));
  folder.Write("blue.bmp", BmpFile(8, 8, 24, std::vector<uint32_t>(64, 0x000000FF)));
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun("GraphicLoad(3, \"blue.bmp\", 100, 50)\nGraphicLoad(4, \"red.bmp\")"));
  // Forget what the loads marked, so the rectangle checked below comes from the copies alone.
  kit.manager.dirtyRect = {};
  // Partly outside both pictures: clipped.
  ASSERT_TRUE(
      kit.LoadAndRun("GraphicCopy(3, 6, 1, 4, 0, 0, 4, 2)\nGraphicCopy2(3, -2, 5, 4, 1, "
                     "1, 100, 100)\nGraphicCopy(3, 0, 0, 99, 0, 0, 1, 1)"));
  const Surface& blue = GraphicLayerFind(kit.manager, 3)->image;
  // The first copy puts 4 x 2 pixels at (6, 1) of an 8-wide picture, so only columns 6 and 7 of
  // rows 1 and 2 change.
  EXPECT_EQ(blue.Row(blue.colourPixels, 1)[6] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(blue.Row(blue.colourPixels, 1)[7] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(blue.Row(blue.colourPixels, 3)[6] & 0xFFFFFF, 0x0000FFu);
  // The second copy starts at column -2 from source (1, 1). Three source columns remain, landing
  // on -2, -1 and 0, so only column 0 is touched, from row 5 down.
  EXPECT_EQ(blue.Row(blue.colourPixels, 5)[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(blue.Row(blue.colourPixels, 4)[0] & 0xFFFFFF, 0x0000FFu);
  const SurfaceRect& dirty = kit.manager.dirtyRect;
  // The bounds are in screen coordinates and use the copies' unclipped extents: 100 - 2 = 98 on
  // the left, 100 + 6 + 4 = 110 on the right.
  EXPECT_LE(dirty.left, 98);
  EXPECT_LE(dirty.top, 51);
  EXPECT_GE(dirty.right, 110);
  EXPECT_GE(dirty.bottom, 53);
  Surface frame;
  kit.Compose(frame);
  EXPECT_EQ(TextWindowKit::PixelAt(frame, 106, 51), 0xFF0000u);
}

class Direct3DCopyTest : public DisplayTestWindow {};

// In Direct3D rendering a picture is drawn from its tiles: a copy into a picture on screen
// refreshes them, so the next frame shows what was copied.
TEST_F(Direct3DCopyTest, ACopyIntoAShownPictureIsInTheNextFrame) {
  Open(Renderer::Direct3D, 64, 48);
  GraphicLayer& blue = Layer(0);
  ASSERT_TRUE(SurfaceCreate(blue.image, 64, 48, 32));
  std::fill_n(blue.image.colourPixels, 64 * 48, 0x0000FFu);
  GraphicLayer& red = Layer(1);
  // Hidden, so red can reach the frame only through the copy.
  red.visible = 0;
  ASSERT_TRUE(SurfaceCreate(red.image, 8, 8, 32));
  std::fill_n(red.image.colourPixels, 8 * 8, 0xFF0000u);
  const auto pixel = [](const PresentedFrame& frame, int32_t x, int32_t y) {
    return frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF;
  };
  // This first frame is needed before the copy: it draws the blue picture, so tiles left
  // unrefreshed would still show blue afterwards.
  ASSERT_EQ(pixel(Present(), 10, 10), 0x0000FFu);
  ScriptContext context;
  context.layer_manager = &Manager();
  // Target layer 0 at (8, 8), source layer 1 at (0, 0), size 8 x 8: pixels 8 to 15 turn red, which
  // takes in (10, 10) but not (20, 10).
  int32_t numbers[] = {0, 8, 8, 1, 0, 0, 8, 8};
  std::vector<ScriptArgument> arguments;
  // By reference, because each argument is given the address of its number; a copy in the loop
  // would be gone before the command runs.
  for (int32_t& number : numbers) {
    arguments.push_back(ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &number));
  }
  CommandGraphicCopy(context, arguments);
  const PresentedFrame frame = Present();
  EXPECT_EQ(pixel(frame, 10, 10), 0xFF0000u);
  EXPECT_EQ(pixel(frame, 20, 10), 0x0000FFu);
}

}  // namespace
}  // namespace tarn
