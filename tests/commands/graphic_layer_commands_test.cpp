// Pictures into layers.

#include "commands/graphic_layer_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "support/image_files.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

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
  EXPECT_EQ(kit.text_layer->image.height, 2);
  EXPECT_EQ(kit.text_layer->x, 7);
  EXPECT_EQ(kit.text_layer->y, 8);
  // Too few arguments load nothing and make no layer.
  EXPECT_EQ(GraphicLayerFind(kit.manager, 4), nullptr);

  Surface frame;
  kit.Compose(frame);
  EXPECT_EQ(TextWindowKit::PixelAt(frame, 1, 1), 0xFF0000u);
}

TEST(GraphicLoadTest, AMissingFileShowsTheLoaderBoxAndLeavesTheLayerEmpty) {
  TempGameFolder folder;
  TextWindowKit kit;
  MessageBoxCapture boxes("ignore");
  ASSERT_TRUE(kit.LoadAndRun("GraphicLoad(3, \"none.bmp\")"));
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
  EXPECT_EQ(boxes.Boxes()[0].answer, "ignore");
  GraphicLayer* layer = GraphicLayerFind(kit.manager, 3);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->image.colourPixels, nullptr);
}

}  // namespace
}  // namespace tarn
