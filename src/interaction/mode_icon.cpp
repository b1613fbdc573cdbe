/*
 * Puts a sprite on a display layer while a reading mode is on and takes it away when the mode goes
 * off. The process-wide slots keep a raw pointer to a sprite that lives in a layer, so
 * ModeIconShown and ModeIconRemove look it up in that layer before relying on it. ModeIconsUpdate
 * compares the wanted state with the shown one and acts on a difference, which lets a wait loop
 * call it again and again.
 */
#include "interaction/mode_icon.h"

#include <memory>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "script/script_context.h"

namespace tarn {

namespace {

GraphicLayer* LayerOf(ScriptContext& context, int32_t number) {
  return context.layer_manager == nullptr ? nullptr
                                          : GraphicLayerFind(*context.layer_manager, number);
}

}  // namespace

std::array<ModeIcon, kModeIconCount>& ModeIcons() {
  static std::array<ModeIcon, kModeIconCount> icons;
  return icons;
}

void ModeIconDefine(int slot, int32_t display_layer, int32_t x, int32_t y, int32_t source_layer,
                    int32_t pattern) {
  if (slot < 0 || slot >= kModeIconCount) return;
  ModeIcon& icon = ModeIcons()[size_t(slot)];
  icon.display_layer = display_layer;
  icon.x = x;
  icon.y = y;
  icon.source_layer = source_layer;
  icon.pattern = pattern;
}

bool ModeIconShown(ScriptContext& context, int slot) {
  if (slot < 0 || slot >= kModeIconCount) return false;
  ModeIcon& icon = ModeIcons()[size_t(slot)];
  if (icon.sprite == nullptr) return false;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = LayerOf(context, icon.display_layer);
  // A layer can lose the sprite without telling the slot. Clearing the pointer here lets a later
  // ModeIconShow build a new sprite.
  if (layer == nullptr || !SpriteContains(*layer, icon.sprite)) icon.sprite = nullptr;
  return icon.sprite != nullptr && icon.Defined();
}

void ModeIconShow(ScriptContext& context, int slot) {
  if (slot < 0 || slot >= kModeIconCount || ModeIconShown(context, slot)) return;
  ModeIcon& icon = ModeIcons()[size_t(slot)];
  if (!icon.Defined()) return;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* display = LayerOf(context, icon.display_layer);
  GraphicLayer* source = LayerOf(context, icon.source_layer);
  if (display == nullptr || source == nullptr) return;
  auto sprite = std::make_unique<Sprite>();
  if (!SpriteGraphicBind(*sprite, &source->image, icon.pattern, icon.x, icon.y, 0, 1)) return;
  sprite->kind = kSpriteLayerPicture;
  // The address is taken before SpriteAdd gets the unique_ptr, and goes into the slot once the add
  // has succeeded. After a failure the slot stays empty and the next update tries again.
  Sprite* raw = sprite.get();
  if (!SpriteAdd(*display, sprite)) return;
  SpriteInvalidate(*raw);
  icon.sprite = raw;
}

void ModeIconRemove(ScriptContext& context, int slot) {
  if (slot < 0 || slot >= kModeIconCount) return;
  ModeIcon& icon = ModeIcons()[size_t(slot)];
  Sprite* sprite = icon.sprite;
  if (sprite == nullptr) return;
  icon.sprite = nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = LayerOf(context, icon.display_layer);
  if (layer == nullptr || !SpriteContains(*layer, sprite)) return;
  // The sprite is hidden and invalidated while it still exists, so that its place is redrawn
  // without it.
  sprite->visible = 0;
  SpriteInvalidate(*sprite);
  SpriteRemove(*layer, sprite);
}

void ModeIconsUpdate(ScriptContext& context, uint8_t auto_mode, uint8_t read_skip_mode,
                     uint8_t skip_mode) {
  // The order must match the slot constants 0 to 2, since the slot number is the index.
  const uint8_t modes[] = {auto_mode, read_skip_mode, skip_mode};
  for (int slot = kModeIconAutoMode; slot <= kModeIconSkip; ++slot) {
    const bool on = modes[slot] != 0;
    if (ModeIconShown(context, slot) == on) continue;
    if (on) {
      ModeIconShow(context, slot);
    } else {
      ModeIconRemove(context, slot);
    }
  }
}

bool AlreadyIconShownCheck(ScriptContext& context) {
  return ModeIconShown(context, kModeIconAlready);
}

}  // namespace tarn
