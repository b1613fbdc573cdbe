/*
 * Turns script commands into changes of numbered layers. The commands that change one layer look
 * it up and alter it inside a block that holds the render lock, and present or wait for a frame
 * after the block has ended. An early return inside such a block leaves the screen as it was, with
 * no present and no wait. Loading, filtering and swapping can make layers; deletion goes through
 * ContextLayerDelete where the context may still point at the layer.
 */
#include "commands/graphic_layer_commands.h"

#include <algorithm>

#include "commands/graphic_command_support.h"
#include "commands/text_window_commands.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface_blit.h"
#include "graphics/surface_tile.h"
#include "graphics/text_layout.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr size_t kLoadArgumentsMin = 2;
constexpr size_t kLoadArgumentsMax = 5;
constexpr size_t kCopyArguments = 8;
constexpr size_t kFilterArguments = 2;
constexpr int32_t kFilterKindFirst = 1;
constexpr int32_t kFilterKindLast = 4;

// The picture's type after an additive or subtractive load: a picture with a mask takes the rule;
// the two-argument additive form takes it whatever the picture is.
void BlendApply(Surface& image, PictureBlend blend, size_t count) {
  // A plain load keeps the type that the loader chose, and so does a load that left no pixels.
  if (blend == PictureBlend::Plain || image.colourPixels == nullptr) return;
  const int32_t rule = blend == PictureBlend::Additive ? kSurfaceAdditive : kSurfaceSubtractive;
  // A subtractive load needs the masked type in each of its forms. An additive one with two
  // arguments skips that test, so an unmasked picture becomes additive too.
  if (image.type == kSurfaceMasked ||
      (blend == PictureBlend::Additive && count == kLoadArgumentsMin)) {
    image.type = rule;
  }
}

// (dst, dx, dy, src, source rectangle): the source's pixels into the destination's picture in
// place, where both renderers see them.
std::unique_ptr<ScriptValue> PictureCopy(ScriptContext& context, ScriptArguments arguments,
                                         bool by_size) {
  // Exactly eight arguments are taken; with fewer or more nothing is copied and no frame is waited
  // for.
  if (arguments.size() != kCopyArguments) return nullptr;
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer* target = ContextLayerFind(context, ArgumentInteger(arguments, 0));
    GraphicLayer* source = ContextLayerFind(context, ArgumentInteger(arguments, 3));
    if (target == nullptr || source == nullptr) return nullptr;
    const int32_t dx = ArgumentInteger(arguments, 1);
    const int32_t dy = ArgumentInteger(arguments, 2);
    // The sums are done in 64 bits and then saturated, since left plus width can pass the 32-bit
    // range: 2147483000 + 1000 becomes 2147483647 instead of wrapping to a negative edge.
    const int64_t a = ArgumentInteger(arguments, 4);
    const int64_t b = ArgumentInteger(arguments, 5);
    const int64_t c = ArgumentInteger(arguments, 6);
    const int64_t d = ArgumentInteger(arguments, 7);
    // The last two arguments are a corner or a size. With 10, 20, 30, 40 the corner form reads a
    // 20 by 20 area, while the size form ends at 40, 60 and reads 30 by 40.
    const SurfaceRect from{Int32Saturate(a), Int32Saturate(b), Int32Saturate(by_size ? a + c : c),
                           Int32Saturate(by_size ? b + d : d)};
    const int64_t width = int64_t{from.right} - from.left;
    const int64_t height = int64_t{from.bottom} - from.top;
    SurfaceCopy(target->image, dx, dy, source->image, from);
    GraphicLayerImageChanged(*target);
    // This rectangle is in the picture's own coordinates, which the tile refresh needs; the
    // layer's position comes in only for the dirty area. A 20 by 20 copy to 5, 5 in a layer at
    // 100, 50 dirties 105, 55 to 125, 75.
    const SurfaceRect to{dx, dy, Int32Saturate(dx + width), Int32Saturate(dy + height)};
    SurfaceTilesRefresh(target->image, to);
    // On screen the picture lies at the layer's position.
    const int32_t left = PixelTrunc(target->x);
    const int32_t top = PixelTrunc(target->y);
    DirtyRectAdd(*context.layer_manager, Int32Saturate(int64_t{to.left} + left),
                 Int32Saturate(int64_t{to.top} + top), Int32Saturate(int64_t{to.right} + left),
                 Int32Saturate(int64_t{to.bottom} + top));
  }
  // Outside the block on purpose: the frame clock's tick works under the same lock, so waiting for
  // a frame while holding it could stall the wait.
  GraphicFrameUnlessSpeed();
  return nullptr;
}

}  // namespace

std::unique_ptr<ScriptValue> GraphicPictureLoad(ScriptContext& context, ScriptArguments arguments,
                                                PictureBlend blend, bool hide) {
  const size_t n = arguments.size();
  if (n == 0 || context.layer_manager == nullptr) return nullptr;
  {
    RecursiveLockGuard guard(RenderLockGet());
    const int32_t number = ArgumentInteger(arguments, 0);
    GraphicLayer* layer = ContextLayerFind(context, number);
    // The layer is made before the argument count is looked at, so a call with the number alone
    // leaves a new layer without a picture and returns before the present.
    if (layer == nullptr) layer = GraphicLayerCreate(*context.layer_manager, number);
    if (layer == nullptr || n < kLoadArgumentsMin || n > kLoadArgumentsMax) return nullptr;
    if (hide) GraphicLayerVisibleSet(*layer, 0);
    const bool placed = n >= 4;
    // The position is always the last pair: arguments 2 and 3 of four, 3 and 4 of five. In the
    // shorter forms these values mean nothing and are not used, because placed is false.
    const int32_t x = ArgumentInteger(arguments, n - 2);
    const int32_t y = ArgumentInteger(arguments, n - 1);
    if (hide && placed) GraphicLayerMove(*layer, x, y);
    // The mask comes third in the three- and five-argument forms.
    if (n == 3 || n == 5) {
      const char* mask = ArgumentText(arguments, 2);
      GraphicLayerImageMaskLoad(*layer, ArgumentText(arguments, 1), mask);
      // No mask name: the first pixel's colour is transparent.
      if (*mask == '\0' && layer->image.colourPixels != nullptr) layer->image.type = kSurfaceKeyed;
    } else {
      GraphicLayerImageLoad(*layer, ArgumentText(arguments, 1));
    }
    // Comes after the keyed type is set. A three-argument load with an empty mask therefore stays
    // keyed: it is not masked, and its count is not two.
    BlendApply(layer->image, blend, n);
    if (!hide && placed) GraphicLayerMove(*layer, x, y);
    GraphicLayerInvalidate(*layer);
    GraphicLayerVisibleSet(*layer, hide ? 0 : 1);
    // A layer number in this list sets the flag on the layer; a number outside it leaves the flag
    // as it is.
    const std::vector<int32_t>& opaque = SystemEnvironmentGet().sprites_without_graphic_attribute;
    if (std::find(opaque.begin(), opaque.end(), number) != opaque.end()) layer->spritesOpaque = 1;
  }
  GraphicPresent(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> GraphicVisibleChange(ScriptContext& context, ScriptArguments arguments,
                                                  uint8_t visible) {
  if (arguments.empty()) return nullptr;
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer* layer = ContextLayerFind(context, ArgumentInteger(arguments, 0));
    // A missing layer ends the command without a present, as nothing on the screen has changed.
    if (layer == nullptr) return nullptr;
    GraphicLayerVisibleSet(*layer, visible);
  }
  GraphicPresent(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicVisible(ScriptContext& context,
                                                   ScriptArguments arguments) {
  if (arguments.empty()) return ScriptValueInteger(-1);
  int32_t visible;
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer* layer = ContextLayerFind(context, ArgumentInteger(arguments, 0));
    if (layer == nullptr) return ScriptValueInteger(-1);
    // With one argument this is a plain query that changes and presents nothing. The result is
    // read back under the same lock, after any change, so it is the state the layer really has.
    if (arguments.size() >= 2) GraphicLayerVisibleSet(*layer, ArgumentInteger(arguments, 1) != 0);
    visible = layer->visible;
  }
  if (arguments.size() >= 2) GraphicPresent(context);
  return ScriptValueInteger(visible);
}

std::unique_ptr<ScriptValue> CommandGraphicDelete(ScriptContext& context,
                                                  ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  const int32_t number = ArgumentInteger(arguments, 0);
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer* layer = ContextLayerFind(context, number);
    if (layer == nullptr) return nullptr;
    GraphicLayerVisibleSet(*layer, 0);
  }
  // The layer is presented as hidden while it still exists, so the picture leaves the screen
  // before its layer is destroyed. ContextLayerDelete then takes the lock again and looks the
  // number up anew, which covers a layer that went away in between.
  GraphicPresent(context);
  ContextLayerDelete(context, number);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicSwap(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() < 2 || context.layer_manager == nullptr) return nullptr;
  const int32_t a = ArgumentInteger(arguments, 0);
  const int32_t b = ArgumentInteger(arguments, 1);
  // Equal numbers skip the exchange but still present.
  if (a != b) {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayerManager& manager = *context.layer_manager;
    GraphicLayer* first = GraphicLayerFind(manager, a);
    GraphicLayer* second = GraphicLayerFind(manager, b);
    // With both missing there is nothing to exchange, so no layer is made at all.
    if (first == nullptr && second == nullptr) return nullptr;
    // A missing one is made for the swap and goes again after it, under its new number.
    const bool made_first = first == nullptr;
    const bool made_second = second == nullptr;
    if (made_first) first = GraphicLayerCreate(manager, a);
    if (made_second) second = GraphicLayerCreate(manager, b);
    GraphicLayersSwap(manager, *first, *second);
    GraphicLayerInvalidate(*first);
    GraphicLayerInvalidate(*second);
    // The numbers are crossed because the swap has moved the made layer. With layer 3 present and
    // 7 missing, 7 is made, the swap gives it number 3, and deleting 3 leaves the old layer 3 as
    // 7. The plain delete is enough, as the context cannot point at a layer made a moment ago.
    if (made_first) GraphicLayerDelete(manager, b);
    if (made_second) GraphicLayerDelete(manager, a);
  }
  GraphicPresent(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicRefresh(ScriptContext& context, ScriptArguments) {
  if (context.layer_manager == nullptr) return nullptr;
  // Text that was already rendered keeps its old look until it is redrawn, so this comes before
  // the present.
  TextSpritesRedrawAll(*context.layer_manager);
  GraphicPresent(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicMove(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer* layer = ContextLayerFind(context, ArgumentInteger(arguments, 0));
    if (layer == nullptr) return nullptr;
    GraphicLayerMove(*layer, ArgumentInteger(arguments, 1), ArgumentInteger(arguments, 2));
  }
  // Waits for a frame instead of presenting, so a script loop of moves runs at one step a frame;
  // in the fastest transition mode the loop runs through without waiting.
  GraphicFrameUnlessSpeed();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicCopy(ScriptContext& context, ScriptArguments arguments) {
  return PictureCopy(context, arguments, false);
}

std::unique_ptr<ScriptValue> CommandGraphicCopy2(ScriptContext& context,
                                                 ScriptArguments arguments) {
  return PictureCopy(context, arguments, true);
}

std::unique_ptr<ScriptValue> CommandGraphicFilter(ScriptContext& context,
                                                  ScriptArguments arguments) {
  if (arguments.size() != kFilterArguments || context.layer_manager == nullptr) return nullptr;
  const int32_t number = ArgumentInteger(arguments, 0);
  const int32_t kind = ArgumentInteger(arguments, 1);
  {
    RecursiveLockGuard guard(RenderLockGet());
    // The lock is recursive, so ContextLayerDelete can take it again here. One hold over both
    // steps keeps the renderer from seeing the moment between the old layer and the new one.
    ContextLayerDelete(context, number);
    // If a layer is still found under the number, the filter is given up instead of being laid
    // over that layer's picture.
    if (ContextLayerFind(context, number) != nullptr) return nullptr;
    GraphicLayer* layer = GraphicLayerCreate(*context.layer_manager, number);
    if (layer == nullptr) return nullptr;
    layer->visible = 1;
    if (kind >= kFilterKindFirst && kind <= kFilterKindLast) {
      // Kinds follow the order of the surface types: kind 1 gives kSurfaceFilterSepia itself and
      // kind 3 the type two above it. A kind outside the range keeps the type the new layer was
      // made with.
      layer->image.type = kSurfaceFilterSepia + (kind - kFilterKindFirst);
    }
    GraphicLayerInvalidate(*layer);
  }
  // Unlike a move or a copy, this waits for the frame in the fastest transition mode too.
  GraphicFrame();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicCache(ScriptContext& context,
                                                 ScriptArguments arguments) {
  if (arguments.empty() || context.layer_manager == nullptr) return nullptr;
  const GameWindow& window = GameWindowGet();
  // The cache is built at the window's size as it is now.
  GraphicCacheBuild(*context.layer_manager, ArgumentInteger(arguments, 0), window.width,
                    window.height);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicCacheDelete(ScriptContext& context, ScriptArguments) {
  if (context.layer_manager != nullptr) GraphicCacheFree(*context.layer_manager);
  return nullptr;
}

}  // namespace tarn
