/*
 * Turns the input into up to 24 script command calls on a fresh layer manager, with one script
 * context kept for the whole process. Each round picks a handler, builds its arguments in reused
 * arrays and calls it, then checks the context's text window pointer against the manager's list.
 * The layers are next ticked and composed into a 64 x 48 picture under the render lock. At the end
 * the global weather state is reset and the context lets go of the manager, which dies with the
 * call.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/graphic_animation_commands.h"
#include "commands/graphic_layer_commands.h"
#include "commands/sprite_commands.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/weather.h"
#include "script/script_context.h"
#include "shell/game_window.h"

// Any bytes as a sequence of graphic layer and sprite commands over a few layers, with argument
// counts and kinds from the input, each followed by a layer tick and a composition: no command
// may crash, leave the context pointing at a deleted text window, or draw outside a picture.
namespace {

using namespace tarn;
using Handler = std::unique_ptr<ScriptValue> (*)(ScriptContext&, ScriptArguments);

// An input byte modulo the table's size selects the row, so inserting or reordering rows changes
// which commands a stored input runs.
constexpr Handler kCommands[] = {CommandGraphicLoadAs<PictureBlend::Plain, false>,
                                 CommandGraphicLoadAs<PictureBlend::Additive, false>,
                                 CommandGraphicLoadAs<PictureBlend::Subtractive, false>,
                                 CommandGraphicLoadAs<PictureBlend::Plain, true>,
                                 CommandGraphicLoadAs<PictureBlend::Additive, true>,
                                 CommandGraphicLoadAs<PictureBlend::Subtractive, true>,
                                 CommandGraphicVisibleAs<1>,
                                 CommandGraphicVisibleAs<0>,
                                 CommandGraphicVisible,
                                 CommandGraphicDelete,
                                 CommandGraphicSwap,
                                 CommandGraphicRefresh,
                                 CommandGraphicMove,
                                 CommandGraphicCopy,
                                 CommandGraphicCopy2,
                                 CommandGraphicFilter,
                                 CommandGraphicCache,
                                 CommandGraphicCacheDelete,
                                 CommandGraphicTransmittance,
                                 CommandGraphicScale,
                                 CommandGraphicScaleCenter,
                                 CommandGraphicRotate,
                                 CommandGraphicRotateCenter,
                                 CommandGraphicScroll,
                                 CommandGraphicScrollLoop,
                                 CommandGraphicTransmittanceScroll,
                                 CommandGraphicScaleScroll,
                                 CommandGraphicRotateScroll,
                                 CommandGraphicRotateScrollLoop,
                                 CommandSnowEffect,
                                 CommandSakuraEffect,
                                 CommandSpriteCreate,
                                 CommandSpriteCreateHide,
                                 CommandSpriteShow,
                                 CommandSpriteHide,
                                 CommandSpriteMove,
                                 CommandSpriteDelete};
// Only files that exist: a missing one would ask its box what to do.
constexpr std::array<const char*, 3> kNames{"a.bmp", "k.bmp", ""};
constexpr int kCommandsMax = 24;
// Sizes both argument arrays; a call gets 0 to 12 arguments, both ends included.
constexpr size_t kArgumentsMax = 12;

struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // A first byte below 160 gives -1 to 6 by itself: 10 gives 10 % 8 - 1 = 1. From 160 up, the next
  // four bytes form the whole value, highest byte first, so 200, 0, 0, 1, 0 gives 256.
  int32_t Integer() {
    const uint8_t how = Byte();
    if (how < 160) return int32_t(how % 8) - 1;  // mostly layer numbers, ids and patterns
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) v = int32_t(uint32_t(v) << 8 | Byte());
    return v;
  }
};

// A 24-bit BMP of one colour.
void BmpWrite(const char* name, int32_t width, int32_t height, uint32_t colour) {
  // Rows of a BMP are padded to a multiple of four bytes: width 12 needs 36 and gets 36, width 5
  // needs 15 and gets 16.
  const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
  std::vector<uint8_t> out(54 + size_t(row) * height, 0);
  // Writes the low bytes of a value, lowest first, as BMP fields are stored. The caller keeps the
  // offset plus the byte count within the buffer.
  auto put = [&out](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, uint32_t(out.size()), 4);
  // Pixels start at 54, straight after the 14-byte file header and the 40-byte information header.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int32_t y = 0; y < height; ++y) {
    // A pixel is stored blue first, so 0x336699 becomes the bytes 99 66 33. The padding at the
    // row's end keeps its zeros.
    for (int32_t x = 0; x < width; ++x) put(54 + size_t(y) * row + size_t(x) * 3, colour, 3);
  }
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

void FilesMake() {
  // The process runs many inputs; without this flag each would make another folder and move into
  // it.
  static bool made = false;
  if (made) return;
  made = true;
  // Boxes take their safe answer; the pictures are written into a folder of our own.
  setenv("TARN_MESSAGEBOX", "", 1);
  char folder[] = "/tmp/tarn-fuzz-graphic-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) abort();
  BmpWrite("a.bmp", 12, 10, 0x336699);
  BmpWrite("k.bmp", 12, 10, 0x000000);
  FrameClockGet().interval = 0;  // no frame clock runs: waiting for a frame returns at once
  GameWindow& window = GameWindowGet();
  window.width = 64;
  window.height = 48;
}

// Compares addresses and never reads through the wanted pointer, so it can be asked about a layer
// that is already deleted.
bool LayerPresent(GraphicLayerManager& manager, const GraphicLayer* wanted) {
  for (const GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    if (layer == wanted) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FilesMake();
  static ScriptContext* context = new ScriptContext();
  GraphicLayerManager manager;
  GraphicLayer* text = GraphicLayerCreate(manager, kTextWindowLayer);
  context->layer_manager = &manager;
  context->text_window_layer = text;
  Surface target;
  if (!SurfaceCreate(target, 64, 48, 32)) return 0;
  Input in{data, size};
  // Sized once, before the loop: integer arguments hold the addresses of these cells, and growing
  // the vector would move them.
  std::vector<int32_t> cells(kArgumentsMax);
  std::vector<ScriptArgument> arguments(kArgumentsMax);
  for (int n = 0; n < kCommandsMax && in.size > 0; ++n) {
    const Handler handler = kCommands[in.Byte() % std::size(kCommands)];
    const size_t count = in.Byte() % (kArgumentsMax + 1);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t kind = in.Byte();
      // Kinds from 200 up pick a name by remainder: 201 % 3 = 0 gives "a.bmp".
      if (kind < 200) {
        cells[i] = in.Integer();
        arguments[i] = ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &cells[i]);
      } else {
        arguments[i] =
            ScriptArgument::Text(ScriptTokenKind::StringLiteral, kNames[kind % kNames.size()]);
      }
    }
    handler(*context, ScriptArguments(arguments.data(), count));
    // Null is accepted, since a context may have no text window; a pointer that is set must be
    // found in the list.
    if (context->text_window_layer != nullptr &&
        !LayerPresent(manager, context->text_window_layer)) {
      abort();
    }
    // Taken after the handler returns and released at the end of each round, so this function does
    // not hold the lock while a command runs.
    RecursiveLockGuard guard(RenderLockGet());
    // Negative values wrap to very long ticks: -1 becomes 4294967295.
    GraphicLayersAnimate(manager, uint32_t(in.Integer()));
    GraphicLayersComposeAll(manager, target, {0, 0, 64, 48});
  }
  {
    // Weather state is global and outlives this manager, so it is reset while the manager still
    // exists and does not reach the next input.
    RecursiveLockGuard guard(RenderLockGet());
    WeatherRestart(manager);
    WeatherStateGet() = WeatherState{};
  }
  // The manager is local while the context is static, so these pointers would dangle after the
  // return.
  context->layer_manager = nullptr;
  context->text_window_layer = nullptr;
  return 0;
}
