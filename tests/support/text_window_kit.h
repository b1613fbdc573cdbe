#pragma once

// A headless text window for the text commands: the environment and font slots at their
// defaults, a layer manager with layer 10 where start-up puts it (text area (10, 5, 586, 78)),
// a context whose text window it is, and script text (UTF-8 here, CP932 to the engine)
// compiled and run through the executor.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/surface.h"
#include "script/script_context.h"

namespace tarn {

struct TextWindowKit {
  TextWindowKit();
  ~TextWindowKit();
  TextWindowKit(const TextWindowKit&) = delete;
  TextWindowKit& operator=(const TextWindowKit&) = delete;

  // Compiles the script text into a new frame; false when it did not compile.
  bool Load(const std::string& utf8_script);
  // Runs the frames until none is left (or a request ends the run).
  bool Run();
  bool LoadAndRun(const std::string& utf8_script) { return Load(utf8_script) && Run(); }

  // The layer's text sprites (kinds 3, 4, 5) in slot order.
  std::vector<const Sprite*> Glyphs(const GraphicLayer& layer) const;
  std::vector<const Sprite*> Glyphs() const { return Glyphs(*text_layer); }
  // The composed frame of the whole game window.
  void Compose(Surface& frame);
  // The colour (0x00RRGGBB as stored) of a pixel of a composed frame.
  static uint32_t PixelAt(const Surface& frame, int32_t x, int32_t y);

  GraphicLayerManager manager;
  GraphicLayer* text_layer = nullptr;
  std::unique_ptr<ScriptContext> context = std::make_unique<ScriptContext>();
  // The read marks given to loaded frames (all set: every instruction has been read).
  std::vector<uint8_t> read_marks;
  bool mark_read = false;
};

}  // namespace tarn
