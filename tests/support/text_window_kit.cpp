/*
 * Sets up a visible text window layer, loads script text into a frame, runs it, and lets a test
 * inspect the resulting sprites or pixels. Fonts, system environment and game window are global,
 * so the constructor puts them in a known state and the destructor resets the fonts, the
 * environment and the drawing hold. Load comes before Run; Compose draws the manager's layers into
 * a surface that PixelAt reads.
 */
#include "support/text_window_kit.h"

#include "graphics/graphic_layers_compose.h"
#include "graphics/text_font.h"
#include "platform/cp932.h"
#include "script/script_compiler.h"
#include "script/script_executor.h"
#include "script/script_frame.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;

void FontsReset() {
  for (int32_t i = 0; i < kTextFontSlotCount; ++i) TextFontInit(*TextFontGet(i));
}

}  // namespace

TextWindowKit::TextWindowKit() {
  SystemEnvironment& environment = SystemEnvironmentGet();
  SystemEnvironmentInitialize(environment, nullptr);
  // These settings follow the initialise call so that it cannot overwrite them.
  environment.text_speed = 0;
  environment.default_text_window_group_count = 1;
  environment.default_text_window_group[0] = kTextWindowLayer;
  FontsReset();
  GameWindow& window = GameWindowGet();
  window.drawing_held = 0;
  // The window outlives each kit, so input left by an earlier test is consumed here.
  window.decide_key.Consume();
  window.left_button.Consume();
  text_layer = GraphicLayerCreate(manager, kTextWindowLayer);
  GraphicLayerMove(*text_layer, 24, 382);
  text_layer->textArea = {10, 5, 586, 78};
  TextCursorHome(*text_layer);
  GraphicLayerVisibleSet(*text_layer, 1);
  context->layer_manager = &manager;
  context->text_window_layer = text_layer;
  context->text_window_layer_number = kTextWindowLayer;
}

TextWindowKit::~TextWindowKit() {
  ScriptContextFramesClear(*context);
  FontsReset();
  SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
  GameWindowGet().drawing_held = 0;
}

bool TextWindowKit::Load(const std::string& utf8_script) {
  const std::string text = Utf8ToCp932(utf8_script);
  ScriptFrame* frame = ScriptFramePush(*context);
  CompiledScript script;
  if (!ScriptCompile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                     script)) {
    return false;
  }
  frame->value_cells.resize(size_t(script.value_cell_count));
  frame->script_name = "test.tns";
  if (mark_read) {
    // One mark per element of code, counted before the script is moved below. The frame keeps a
    // bare pointer, so read_marks must outlive its use and not be resized meanwhile.
    read_marks.assign(script.code.size(), 1);
    frame->read_marks = read_marks.data();
  }
  frame->script = std::move(script);
  return true;
}

bool TextWindowKit::Run() {
  return ScriptFrameListRun(*context);
}

// The pointers belong to the layer's sprites, so use them before the layer changes.
std::vector<const Sprite*> TextWindowKit::Glyphs(const GraphicLayer& layer) const {
  std::vector<const Sprite*> glyphs;
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    const Sprite* sprite = layer.sprites[size_t(i)].get();
    if (sprite == nullptr) continue;
    if (sprite->kind == kSpriteRenderedText || sprite->kind == kSpriteOriginalGlyph ||
        sprite->kind == kSpriteGraphicGlyph) {
      glyphs.push_back(sprite);
    }
  }
  return glyphs;
}

void TextWindowKit::Compose(Surface& frame) {
  SurfaceCreate(frame, kGameWidth, kGameHeight, 32);
  GraphicLayersComposeAll(manager, frame, {0, 0, kGameWidth, kGameHeight});
}

uint32_t TextWindowKit::PixelAt(const Surface& frame, int32_t x, int32_t y) {
  // Drops the top byte: 0xFF336699 reads as 0x336699. The position must lie inside the frame.
  return frame.Row(frame.colourPixels, y)[x] & 0xFFFFFF;
}

}  // namespace tarn
