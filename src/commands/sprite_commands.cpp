/*
 * Creates, shows, hides, moves and deletes the sprites a script places on a layer, and waits for
 * their animations. A sprite is addressed by layer number and id, and only sprites marked as
 * scripted are found, so others with the same id stay untouched. Each change looks the sprite up
 * and redraws the layer under the render lock. The wait takes that lock only for its checks.
 */
#include "commands/sprite_commands.h"

#include "commands/graphic_command_support.h"
#include "commands/text_window_commands.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "platform/sync.h"
#include "script/script_context.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr size_t kCreateArguments = 6;
constexpr int32_t kPlayLoop = 2;
constexpr int32_t kPlayStill = 0;
constexpr uint32_t kMotionPoll = 10;

// The first script sprite with that id in the layer. The caller holds the render lock.
Sprite* ScriptSpriteFind(GraphicLayer& layer, int32_t id) {
  // Slots may be null, so each is tested before its sprite is read.
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    Sprite* sprite = layer.sprites[size_t(i)].get();
    if (sprite != nullptr && sprite->scripted == 1 && sprite->id == id) return sprite;
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> SpriteMake(ScriptContext& context, ScriptArguments arguments,
                                        int32_t play_mode, uint8_t visible) {
  if (arguments.size() < kCreateArguments) return nullptr;
  // Held from the lookup to the last redraw, so the layers cannot change between the steps.
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = ContextLayerFind(context, ArgumentInteger(arguments, 0));
  if (layer == nullptr) return nullptr;
  const int32_t id = ArgumentInteger(arguments, 1);
  // An id is used once per layer, so the former sprite goes first. The layer is redrawn right away
  // because the creation may still fail below, and the old picture must vanish in that case too.
  if (Sprite* old = ScriptSpriteFind(*layer, id)) {
    old->visible = 0;
    SpriteRemove(*layer, old);
    GraphicLayerInvalidate(*layer);
  }
  // The picture comes from another layer's image, named by argument 4; argument 5 is the pattern,
  // 2 and 3 the position.
  GraphicLayer* source = ContextLayerFind(context, ArgumentInteger(arguments, 4));
  if (source == nullptr) return nullptr;
  auto sprite = std::make_unique<Sprite>();
  if (!SpriteGraphicBind(*sprite, &source->image, ArgumentInteger(arguments, 5),
                         ArgumentInteger(arguments, 2), ArgumentInteger(arguments, 3), play_mode,
                         visible)) {
    return nullptr;  // no picture there, or no such pattern
  }
  sprite->id = id;
  sprite->kind = kSpriteLayerPicture;
  // Without this mark ScriptSpriteFind would pass the sprite over, and no later command could
  // reach it.
  sprite->scripted = 1;
  SpriteAdd(*layer, sprite);  // a full layer shows its box and leaves the sprite to us
  GraphicLayerInvalidate(*layer);
  return nullptr;
}

// Runs the change on the script sprite (g, id) under the render lock, then redraws its layer.
template <typename Change>
std::unique_ptr<ScriptValue> SpriteChange(ScriptContext& context, ScriptArguments arguments,
                                          size_t count, Change change) {
  if (arguments.size() < count) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = ContextLayerFind(context, ArgumentInteger(arguments, 0));
  if (layer == nullptr) return nullptr;
  Sprite* sprite = ScriptSpriteFind(*layer, ArgumentInteger(arguments, 1));
  if (sprite == nullptr) return nullptr;
  // Called before the change, while the sprite still has its old place and visibility, so that a
  // move or hide leaves no trace there.
  SpriteInvalidate(*sprite);
  change(*layer, *sprite);
  // Only the layer is used from here on, since the change may have removed the sprite.
  GraphicLayerInvalidate(*layer);
  return nullptr;
}

// These modes finish at the last frame, those of OnceBackward at frame 0; only for these two kinds
// does MotionOver have an end to wait for.
bool OnceForward(int32_t mode) {
  return mode == 4 || mode == 104;
}
bool OnceBackward(int32_t mode) {
  return mode == 5 || mode == 105;
}

// The last frame of the sprite's pattern in its picture's table, or of its own list.
int32_t LastFrame(const Sprite& sprite) {
  const Surface* picture = sprite.surface;
  // The pattern is checked against both the count and the table's real size before it is used as
  // an index. A pattern of 8 frames gives 7.
  if (picture != nullptr && sprite.pattern >= 0 &&
      sprite.pattern < picture->animation.patternCount &&
      size_t(sprite.pattern) < picture->animation.patternLength.size()) {
    return picture->animation.patternLength[size_t(sprite.pattern)] - 1;
  }
  return sprite.frameCount() - 1;
}

// Whether the wait for (g, id) is over, looked up afresh: the sprite may have gone meanwhile.
bool MotionOver(ScriptContext& context, int32_t number, int32_t id) {
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = ContextLayerFind(context, number);
  Sprite* sprite = layer != nullptr ? ScriptSpriteFind(*layer, id) : nullptr;
  if (sprite == nullptr) return true;
  if (OnceForward(sprite->playMode)) return sprite->frameIndex >= LastFrame(*sprite);
  if (OnceBackward(sprite->playMode)) return sprite->frameIndex <= 0;
  return true;  // still or looping: it would never end
}

}  // namespace

std::unique_ptr<ScriptValue> CommandSpriteCreate(ScriptContext& context,
                                                 ScriptArguments arguments) {
  return SpriteMake(context, arguments, kPlayLoop, 1);
}

std::unique_ptr<ScriptValue> CommandSpriteCreateHide(ScriptContext& context,
                                                     ScriptArguments arguments) {
  // Starts still and hidden. CommandSpriteShow sets only the visibility, so the sprite stays still
  // when shown.
  return SpriteMake(context, arguments, kPlayStill, 0);
}

std::unique_ptr<ScriptValue> CommandSpriteShow(ScriptContext& context, ScriptArguments arguments) {
  return SpriteChange(context, arguments, 2, [](GraphicLayer&, Sprite& s) { s.visible = 1; });
}

std::unique_ptr<ScriptValue> CommandSpriteHide(ScriptContext& context, ScriptArguments arguments) {
  return SpriteChange(context, arguments, 2, [](GraphicLayer&, Sprite& s) { s.visible = 0; });
}

std::unique_ptr<ScriptValue> CommandSpriteMove(ScriptContext& context, ScriptArguments arguments) {
  // The position is absolute. SpriteChange has made sure of four arguments before this runs.
  return SpriteChange(context, arguments, 4, [arguments](GraphicLayer&, Sprite& s) {
    s.x = ArgumentInteger(arguments, 2);
    s.y = ArgumentInteger(arguments, 3);
  });
}

std::unique_ptr<ScriptValue> CommandSpriteDelete(ScriptContext& context,
                                                 ScriptArguments arguments) {
  return SpriteChange(context, arguments, 2, [](GraphicLayer& layer, Sprite& s) {
    s.visible = 0;
    SpriteRemove(layer, &s);
  });
}

std::unique_ptr<ScriptValue> CommandSpriteMotionWait(ScriptContext& context,
                                                     ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  const int32_t number = ArgumentInteger(arguments, 0);
  const int32_t id = ArgumentInteger(arguments, 1);
  const SystemEnvironment& environment = SystemEnvironmentGet();
  // The render lock is free during the sleep, so drawing can move the frames on. A system request
  // ends the wait early, and a sprite deleted meanwhile counts as finished.
  while (!MotionOver(context, number, id) && !SystemRequestPending(environment)) {
    Sleep(kMotionPoll);
  }
  return nullptr;
}

}  // namespace tarn
