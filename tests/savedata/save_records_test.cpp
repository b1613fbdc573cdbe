/*
 * Saves a scene of layers, sprites and script frames to a slot file, then checks what a load
 * brings back and which bytes the file holds. The fixture owns the layer manager and script
 * context; SceneBuild and FramesBuild fill them, and Saved writes a slot and returns its bytes.
 * From there a test either loads the slot and compares state, follows offsets through the raw
 * bytes, or patches one field and expects the load to refuse. SceneBuild needs the bitmaps SetUp
 * writes, and the environment settings and font slots are shared by the process, so SetUp puts
 * them back to known values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_executor.h"
#include "script/script_file.h"
#include "shell/byte_reader.h"
#include "shell/system_environment.h"
#include "support/byte_builder.h"
#include "support/image_files.h"
#include "support/message_box_capture.h"
#include "support/script_test_kit.h"
#include "support/surface_pixels.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

namespace sf = state_field;
// With the tick count held at one value, time passing between two saves cannot make their bytes
// differ through it.
constexpr uint32_t kNow = 700000;

// Row plus column decides the colour: pixel 0 (0 + 0, even) gets b, pixel 1 (0 + 1, odd) gets a,
// and pixel 17 (1 + 1) gets b again. Neighbours always differ, so a picture drawn one pixel off
// shows up in a pixel comparison.
std::vector<uint32_t> Checker(uint32_t a, uint32_t b) {
  std::vector<uint32_t> pixels(16 * 16);
  for (int i = 0; i < 256; ++i) pixels[i] = ((i / 16 + i % 16) % 2) ? a : b;
  return pixels;
}

// The four-iterator std::mismatch stops at the end of the shorter file, so unequal lengths are not
// read past. A failed check then prints one offset instead of two whole files.
size_t FirstDifference(const Bytes& a, const Bytes& b) {
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return x == a.end() && y == b.end() ? a.size() : size_t(x - a.begin());
}

// The visible flag is set after make has run, so the sprite is shown whatever make does to that
// field.
std::unique_ptr<Sprite> Made(const std::function<void(Sprite&)>& make) {
  auto sprite = std::make_unique<Sprite>();
  make(*sprite);
  sprite->visible = 1;
  return sprite;
}

class SaveRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TickCountFreeze(kNow);
    SystemEnvironment& environment = SystemEnvironmentGet();
    environment.save_files_without_script_data = 0;
    environment.select_point_save = 0;
    environment.history_in_save_files = 0;
    environment.save_folder.clear();
    for (int32_t i = 0; i < kTextFontSlotCount; ++i) TextFontInit(*TextFontGet(i));
    folder_.Write("a.bmp", BmpFile(16, 16, 24, Checker(0xFF0000, 0x00FF00)));
    folder_.Write("m.bmp", BmpFile(16, 16, 24, Checker(0x000000, 0x808080)));
    folder_.Write("b.bmp", BmpFile(16, 16, 24, Checker(0x0000FF, 0xFFFF00)));
    // The context only borrows the manager. Being declared after kit_, manager_ is destroyed
    // before it, so TearDown takes the pointer out again while both still exist.
    context().layer_manager = &manager_;
  }
  void TearDown() override {
    context().layer_manager = nullptr;
    // Some tests switch this process-wide setting on; left at 1 it would leak into whichever test
    // runs next.
    SystemEnvironmentGet().save_files_without_script_data = 0;
    TickCountFreeze(0);
  }

  ScriptContext& context() { return *kit_.context; }
  // The layer must exist: the result of the search is dereferenced without a check.
  GraphicLayer& Layer(int32_t number) { return *GraphicLayerFind(manager_, number); }
  // A failed write is recorded but does not stop the test here, because ASSERT macros cannot be
  // used in a function that returns a value.
  Bytes Saved(int32_t slot) {
    EXPECT_TRUE(SaveDataSlotWrite(slot, context()));
    const std::string text = folder_.Read(SaveDataFileNameMake(slot));
    return Bytes(text.begin(), text.end());
  }
  // Draws the layers into a 64 x 64 frame and returns its pixels. Comparing two such frames
  // catches lost drawing state that no single field check names.
  std::vector<uint32_t> Composed() {
    Surface frame;
    EXPECT_TRUE(SurfaceCreate(frame, 64, 64, 32));
    frame.type = kSurfaceOpaque;
    GraphicLayersCompose(manager_, frame, {0, 0, 64, 64}, kLayerNumberHighest, kLayerNumberLowest,
                         0);
    return SurfacePixels(frame);
  }

  // Layers 0 (picture with mask, at x = 10.75), 10 (scaled), 11 (rotated) and 20 (fading
  // 0 -> 1000); layer 10 holds sprites of kinds 1, 3 (character and string), 4, 5, 7 and an
  // empty slot.
  void SceneBuild() {
    GraphicLayer* l0 = GraphicLayerCreate(manager_, 0);
    ASSERT_TRUE(GraphicLayerImageMaskLoad(*l0, "a.bmp", "m.bmp"));
    // The fraction is there to be lost: the file holds whole pixels, so this comes back as 10.0.
    l0->x = 10.75;
    l0->visible = 1;
    GraphicLayer* l10 = GraphicLayerCreate(manager_, 10);
    ASSERT_TRUE(GraphicLayerImageLoad(*l10, "b.bmp"));
    l10->visible = 1;
    l10->scaled = 1;
    l10->scaleX = l10->scaleY = 2.0;
    GraphicLayer* l11 = GraphicLayerCreate(manager_, 11);
    ASSERT_TRUE(GraphicLayerImageLoad(*l11, "b.bmp"));
    l11->angle = 500.0;
    GraphicLayer* l20 = GraphicLayerCreate(manager_, 20);
    ASSERT_TRUE(GraphicLayerImageLoad(*l20, "a.bmp"));
    // A fade still under way at the save. The file stores its end, so the load gives transmittance
    // 1000 and speed 0.
    l20->transmittanceSpeed = 0.5;
    l20->transmittanceTarget = 1000.0;
    const SpriteFrame frames[2] = {{0, 0, 8, 8, 100, 0, 0, 0}, {8, 8, 8, 8, 100, 0, 0, 0}};
    std::vector<std::unique_ptr<Sprite>> sprites;
    sprites.push_back(Made([&](Sprite& s) {
      // This sprite draws from layer 0's own image and does not hold a copy. A load therefore has
      // to point it at the restored layer's image, which the round trip test checks by address.
      SpriteFramesBind(s, &l0->image, 2, 3, 0, 1, frames, 2);
      s.kind = kSpriteLayerPicture;
      s.id = 4;
    }));
    sprites.push_back(
        Made([](Sprite& s) { TextSpriteCharSet(s, "A", 20, 1, 0, 0xFFFFFF, 0, 0, 0); }));
    sprites.push_back(nullptr);  // an empty slot
    sprites.push_back(
        Made([](Sprite& s) { TextSpriteStringSet(s, "Hello", 1, 30, 0, 0xFFFFFF, 0, 0, 0); }));
    sprites.push_back(Made([](Sprite& s) { SpriteOriginalFontBind(s, 3, 5, 5, 0xFF, 0, 0, 0); }));
    sprites.push_back(Made([](Sprite& s) { SpriteGraphicFontBind(s, 2, 6, 6); }));
    sprites.push_back(Made([](Sprite& s) { s.kind = kSpriteLineFeed; }));
    for (auto& sprite : sprites) {
      // The null entry is swapped for a blank sprite so that SpriteAdd uses up slot 2. Freeing
      // that sprite afterwards leaves a gap with the count still at 7.
      if (sprite == nullptr) sprite = std::make_unique<Sprite>();
      SpriteAdd(*l10, sprite);
    }
    SpriteFree(l10->sprites[2]);
    // Only the number is set here; the load has to find the layer pointer from it.
    context().text_window_layer_number = 10;
  }

  // Where the statement on the k-th flag element (from 0) begins.
  static int32_t ElementStart(const ScriptFrame& frame, int k) {
    for (int32_t pc = 0; pc < frame.CodeCount(); ++pc) {
      // The short-circuit matters: k goes down only on flag elements. With k = 1 the first one
      // compares 1 with 0 and leaves k at 0, and the second one matches. A script with too few
      // gives -1.
      const ScriptToken* token = frame.CodeTokenAt(pc);
      if (token != nullptr && token->kind == ScriptTokenKind::FlagElement && k-- == 0) return pc;
    }
    return -1;
  }

  // Two frames: the caller stands after its call, the called script (without a name) before
  // its second line.
  void FramesBuild() {
    CompiledScript caller, called;
    ASSERT_TRUE(ScriptCompileText("Flag[1] = 1 ScriptCall(\"x.tns\") Flag[2] = 2", caller));
    ASSERT_TRUE(ScriptCompileText("Flag[3] = 3 Flag[4] = 4", called));
    ScriptFrame* bottom = ScriptFramePush(context());
    bottom->script = caller;
    bottom->script_name = "start.tns";
    // One integer cell, one text cell and one left unset, so that three kinds of cell go through
    // the file.
    bottom->value_cells.resize(3);
    *bottom->value_cells.At(0) = IntegerValue(7);
    *bottom->value_cells.At(1) = TextValue("cell");
    bottom->pc = ElementStart(*bottom, 1);
    // A literal the frame has written: the save holds what the frame reads.
    uint32_t literal = 0;
    while (bottom->TokenAt(literal)->kind != ScriptTokenKind::IntegerLiteral) ++literal;
    // A literal token's value is an offset into the pool, not the number itself. The literal found
    // first belongs to the statement before pc, so writing 99 there does not change what the frame
    // runs later.
    written_literal = bottom->TokenAt(literal)->value;
    bottom->script.PoolIntegerSet(written_literal, 99);
    // The first frame pushed is the context's first_frame and the latest its current_frame, so the
    // caller has to be pushed before the called script.
    ScriptFrame* top = ScriptFramePush(context());
    top->script = called;
    top->pc = ElementStart(*top, 1);
  }

  // The pool offset of the literal FramesBuild writes in the bottom frame.
  uint32_t written_literal = 0;
  TempGameFolder folder_;
  ScriptTestKit kit_;
  GraphicLayerManager manager_;
};

TEST_F(SaveRecordsTest, SceneAndFramesComeBackAndSavingAgainGivesTheSameFile) {
  for (uint8_t without_script : {0, 1}) {
    SCOPED_TRACE(int(without_script));
    SystemEnvironmentGet().save_files_without_script_data = without_script;
    SceneBuild();
    FramesBuild();
    // Without script data in the save, scripts are loaded again by name. Both files must then
    // exist with the same text, and the called frame, nameless until now, needs a name.
    if (without_script) {
      folder_.Write("start.tns", "Flag[1] = 1 ScriptCall(\"x.tns\") Flag[2] = 2");
      context().current_frame->script_name = "x.tns";
      folder_.Write("x.tns", "Flag[3] = 3 Flag[4] = 4");
    }
    const std::vector<uint32_t> before = Composed();
    const int32_t pc_bottom = context().first_frame->pc;
    const int32_t pc_top = context().current_frame->pc;
    const Bytes first = Saved(1);

    // The present state is made to differ from the saved one: no frames, layers 11 and 20 missing,
    // and a layer 33 too many. What matches afterwards comes from the load.
    ScriptContextFramesClear(context());
    GraphicLayersDeleteAll(manager_);
    GraphicLayerCreate(manager_, 0);
    ASSERT_TRUE(GraphicLayerImageMaskLoad(*GraphicLayerFind(manager_, 0), "a.bmp", "m.bmp"));
    // A mark in the pictures' first pixel tells a picture loaded again from one left alone.
    constexpr uint32_t kMark = 0x123456;
    const uint32_t pixel0 = Layer(0).image.colourPixels[0];
    Layer(0).image.colourPixels[0] = kMark;
    GraphicLayerCreate(manager_, 10);
    ASSERT_TRUE(GraphicLayerImageLoad(*GraphicLayerFind(manager_, 10), "b.bmp"));
    Layer(10).image.colourPixels[0] = kMark;
    GraphicLayerCreate(manager_, 33);  // not in the save: it goes
    ASSERT_TRUE(SaveDataSlotRead(1, context()));

    EXPECT_EQ(GraphicLayerFind(manager_, 33), nullptr);
    EXPECT_EQ(Layer(0).x, 10.0);
    EXPECT_EQ(Layer(0).image.colourPixels[0], kMark);   // same files, unmoved: not loaded
    EXPECT_NE(Layer(10).image.colourPixels[0], kMark);  // scaled: loaded again
    // The mark has to go before Composed is compared, since layer 0 and the sprite that borrows
    // its image would both draw it.
    Layer(0).image.colourPixels[0] = pixel0;
    EXPECT_EQ(Layer(20).transmittance, 1000.0);
    EXPECT_EQ(Layer(20).transmittanceSpeed, 0.0);
    EXPECT_EQ(Layer(11).angle, 500.0);
    EXPECT_EQ(context().text_window_layer, &Layer(10));
    GraphicLayer& l10 = Layer(10);
    ASSERT_EQ(l10.spriteCount, 6);  // the empty slot is not restored
    // Dropping slot 2 moves the later sprites down by one: the string from slot 3 to 2, the line
    // feed from slot 6 to 5.
    EXPECT_EQ(l10.sprites[0]->surface, &Layer(0).image);
    EXPECT_EQ(l10.sprites[0]->frameCount(), 2);
    EXPECT_EQ(l10.sprites[1]->character[0], 'A');
    EXPECT_EQ(l10.sprites[2]->text, "Hello");
    EXPECT_EQ(l10.sprites[5]->kind, kSpriteLineFeed);
    EXPECT_EQ(Composed(), before);

    ASSERT_NE(context().current_frame, nullptr);
    EXPECT_EQ(context().first_frame->pc, pc_bottom);
    EXPECT_EQ(context().current_frame->pc, pc_top);
    if (!without_script) {
      // A script loaded again has its own cell count (here none): only those cells come back.
      ASSERT_EQ(context().first_frame->value_cells.size(), 3u);
      EXPECT_EQ(context().first_frame->value_cells.Get(0).number, 7);
      EXPECT_EQ(context().first_frame->value_cells.Get(1).text, "cell");
      EXPECT_EQ(context().first_frame->value_cells.Get(2).kind, ScriptValueKind::None);
      int32_t number = 0;
      ASSERT_TRUE(context().first_frame->PoolIntegerGet(written_literal, number));
      EXPECT_EQ(number, 99);
    }

    // The first file is left out of the comparison because it has seven sprite records, the empty
    // one included, and this one has six. Once a load has dropped the gap, another load and save
    // must not change the bytes.
    const Bytes second = Saved(2);
    ASSERT_TRUE(SaveDataSlotRead(2, context()));
    const Bytes third = Saved(3);
    EXPECT_EQ(FirstDifference(third, second), third.size());

    // The called script ends and returns to its caller, which goes on after the call.
    context().flags.fill(0);
    // Each pc stands past its script's first statement, so flags 1 and 3 stay 0. Flag 4 is set by
    // the called script and flag 2 by the caller after the return.
    EXPECT_TRUE(ScriptFrameListRun(context()));
    EXPECT_EQ(context().flags[1], 0);
    EXPECT_EQ(context().flags[3], 0);
    EXPECT_EQ(context().flags[4], 4);
    EXPECT_EQ(context().flags[2], 2);
    GraphicLayersDeleteAll(manager_);
  }
}

TEST_F(SaveRecordsTest, RecordsHaveTheirGoldenRows) {
  SceneBuild();
  FramesBuild();
  const Bytes file = Saved(1);
  // The header gives the position of the state block, and positions inside the blocks count from
  // the start of the file too, so they can be used for reading as they are.
  const uint32_t state = LittleEndianU32(file, save_header::kState);
  const ByteReader r(file);
  // The first layer record is layer 0's: size 280, x 10.75 stored as 10.
  uint32_t layer = *r.U32(state + sf::kLayerOffset);
  EXPECT_EQ(*r.U32(state + sf::kLayerCount), 4u);
  EXPECT_EQ(*r.U32(layer), 280u);
  EXPECT_EQ(*r.I32(layer + 32), 10);
  // Layer 10: its third sprite slot is the empty record; layer 20's fade is stored as its end.
  layer = *r.U32(layer + 4);
  EXPECT_EQ(*r.I32(layer + 8), 10);
  const uint32_t sprites = *r.U32(layer + 108);
  EXPECT_EQ(*r.U32(layer + 112), 7u);
  EXPECT_EQ(*r.U32(sprites), 120u);
  // An empty slot is still a full record: its size, 0x78 = 120, followed by zeros. As the third
  // record it occupies bytes 240 to 359 from the start of the sprite records.
  Bytes empty(120, 0);
  empty[0] = 0x78;
  EXPECT_EQ(Bytes(file.begin() + sprites + 240, file.begin() + sprites + 360), empty);
  // The word at +4 leads to the next layer record; two steps go from layer 10 over 11 to 20.
  layer = *r.U32(*r.U32(layer + 4) + 4);
  EXPECT_EQ(*r.I32(layer + 8), 20);
  EXPECT_EQ(*r.I32(layer + 116), 1000);
  // Frames: 80-byte records; the caller's cells {1, 7, 0}, {2, offset, 6}, 12 zeros; the called
  // frame has no name.
  const uint32_t frame = *r.U32(state + sf::kFrameOffset);
  EXPECT_EQ(*r.U32(state + sf::kFrameCount), 2u);
  EXPECT_EQ(*r.U32(frame), 80u);
  const uint32_t cells = *r.U32(frame + 64);
  // Cells are 12 bytes each, so the second begins at 12 and its text offset is at 12 + 4 = 16. Its
  // length of 6 is the four letters of "cell" plus two zero bytes.
  const uint32_t text = *r.U32(cells + 16);
  const std::vector<uint32_t> words = {1, 7, 0, 2, text, 6, 0, 0, 0};
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(*r.U32(cells + 4 * i), words[i]) << i;
  EXPECT_EQ(std::string(file.begin() + text, file.begin() + text + 6), std::string("cell\0\0", 6));
  const uint32_t called = *r.U32(frame + 4);
  EXPECT_EQ(*r.U32(called + 8), 0u);
  EXPECT_EQ(*r.U32(called + 12), 0u);
  // A command token's cached row is written as 0.
  const uint32_t tokens = *r.U32(frame + 24);
  for (uint32_t i = 0; i < *r.U32(frame + 28); ++i) {
    if (*r.U32(tokens + 16 * i) == 0) {
      EXPECT_EQ(*r.U32(tokens + 16 * i + 12), 0u) << i;
    }
  }
}

TEST_F(SaveRecordsTest, EditedScriptMovesPcToTheNextInstructionStart) {
  SystemEnvironmentGet().save_files_without_script_data = 1;
  folder_.Write("s.txt", "Flag[1] = 1 Flag[2] = 2 Flag[3] = 3");
  ScriptFrame* frame = ScriptFramePush(context());
  ASSERT_TRUE(ScriptFileLoad(*frame, "s.txt"));
  frame->pc = ElementStart(*frame, 1);
  // The first statement takes code positions 0 to 3, so the second starts at 4.
  ASSERT_EQ(frame->pc, 4);
  Saved(1);
  // In the edited script position 4 is an argument of the first instruction.
  folder_.Write("s.txt", "StrOutNW(\"x\", \"y\", \"z\") Flag[3] = 3");
  ScriptContextFramesClear(context());
  ASSERT_TRUE(SaveDataSlotRead(1, context()));
  ScriptFrame* restored = context().current_frame;
  ASSERT_NE(restored, nullptr);
  // The new first statement takes positions 0 to 4, which puts the saved pc of 4 inside it. The pc
  // moves forward to 5, where Flag[3] begins, and not back to 0.
  EXPECT_EQ(restored->pc, ElementStart(*restored, 0));
  EXPECT_EQ(restored->pc, 5);
}

// A file keeps the text cursor but not the page-full flag: a page whose cursor stands where no
// further line fits waits for its click again after the load, one with room goes on.
TEST_F(SaveRecordsTest, ARestoredCursorDecidesWhetherThePageIsFull) {
  const int32_t line = TextFontGet(0)->lineHeight;
  ASSERT_GT(line, 0);
  GraphicLayer* layer = GraphicLayerCreate(manager_, 10);
  layer->textArea = {0, 0, 200, 3 * line};
  struct Case {
    int32_t cursor_y;
    uint8_t full;
  };
  // The area is three lines high. From a cursor at one line height the next line still ends at 3 *
  // line and fits; from 2 * line it would begin at the bottom edge, so the page is full.
  for (const Case c : {Case{0, 0}, Case{line, 0}, Case{2 * line, 1}}) {
    SCOPED_TRACE(c.cursor_y);
    Layer(10).cursorX = 40;
    Layer(10).cursorY = c.cursor_y;
    Saved(1);
    // Whatever the page at the load was.
    Layer(10).pageFull = c.full ? 0 : 1;
    Layer(10).prevCursorX = 7;
    ASSERT_TRUE(SaveDataSlotRead(1, context()));
    EXPECT_EQ(Layer(10).pageFull, c.full);
    EXPECT_EQ(Layer(10).prevCursorX, 40);
    EXPECT_EQ(Layer(10).prevCursorY, c.cursor_y);
  }
}

TEST_F(SaveRecordsTest, DamagedRecordsRefuseTheWholeFile) {
  SceneBuild();
  FramesBuild();
  const Bytes good = Saved(1);
  const uint32_t state = LittleEndianU32(good, save_header::kState);
  // These reads follow the links of an intact file, so each patch below lands on a known field of
  // a real record. The frame is the caller's, the first in the list.
  const uint32_t layer0 = LittleEndianU32(good, state + sf::kLayerOffset);
  const uint32_t layer10 = LittleEndianU32(good, layer0 + 4);
  const uint32_t sprites = LittleEndianU32(good, layer10 + 108);
  const uint32_t frame = LittleEndianU32(good, state + sf::kFrameOffset);
  const uint32_t code = LittleEndianU32(good, frame + 20);
  const uint32_t tokens = LittleEndianU32(good, frame + 28);
  const struct {
    const char* name;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"sprite count 1001", layer10 + 112, 1001},
      {"sprite record size 0", sprites, 0},
      {"frame list of 33 bytes", sprites + 116, 33},
      {"pc = count + 5", frame + 40, code + 5},
      {"pending target past the tokens", frame + 48, tokens},
      {"layer record size 0", layer0, 0},
      {"frame name without its NUL", frame + 12, 3},
  };
  for (const auto& c : cases) {
    Bytes damaged = good;
    PutU32(damaged, c.at, c.value);
    // This case needs a second change: the target at +48 goes together with the byte at +52. The
    // value tokens is the token count, one past the last index.
    if (std::string(c.name) == "pending target past the tokens") damaged[frame + 52] = 1;
    folder_.Write("savedata.008", damaged);
    // Flag 9 shows whether a refused load has changed anything before it noticed the damage. The
    // sprite count does the same: it stays at 7, while a completed load would drop the gap and
    // leave 6.
    context().flags[9] = 99;
    MessageBoxCapture boxes;
    EXPECT_FALSE(SaveDataSlotRead(8, context())) << c.name;
    EXPECT_EQ(boxes.Boxes().size(), 1u) << c.name;
    EXPECT_EQ(context().flags[9], 99) << c.name;
    EXPECT_EQ(Layer(10).spriteCount, 7) << c.name;
  }
}

}  // namespace
}  // namespace tarn
