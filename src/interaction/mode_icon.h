#pragma once

// The four mode icons (auto, read-skip, skip, already read): a sprite shown while the mode is
// on. The slots live for the whole process; their sprites live in the context's layers.

#include <array>
#include <cstdint>

// ModeIconsUpdate is declared with the interpreter, which calls it.
#include "script/script_hooks.h"

namespace tarn {

struct ScriptContext;
class Sprite;

inline constexpr int kModeIconAutoMode = 0;
inline constexpr int kModeIconAlreadySkip = 1;
inline constexpr int kModeIconSkip = 2;
inline constexpr int kModeIconAlready = 3;
inline constexpr int kModeIconCount = 4;

struct ModeIcon {
  int32_t display_layer = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t source_layer = 0;
  int32_t pattern = 0;
  // Null while not shown.
  Sprite* sprite = nullptr;

  bool Defined() const {
    return display_layer != 0 || x != 0 || y != 0 || source_layer != 0 || pattern != 0;
  }
};

std::array<ModeIcon, kModeIconCount>& ModeIcons();

// Defines a slot; a sprite on screen stays as it is until the icon is shown again.
void ModeIconDefine(int slot, int32_t display_layer, int32_t x, int32_t y, int32_t source_layer,
                    int32_t pattern);
void ModeIconShow(ScriptContext& context, int slot);
void ModeIconRemove(ScriptContext& context, int slot);
// Whether the slot is defined and its sprite is still in its layer (a sprite the layer no
// longer holds is forgotten).
bool ModeIconShown(ScriptContext& context, int slot);
bool AlreadyIconShownCheck(ScriptContext& context);

}  // namespace tarn
