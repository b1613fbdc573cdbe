#pragma once

// The engine's own functions that the click wait and the choices offer, by their function mask:
// the system AreaRecords, their keys and buttons, the sub-menu button and the script areas, with
// ids in a fixed order after the wait's own.

#include <cstdint>
#include <vector>

namespace tarn {

struct ScriptContext;
struct ScriptArea;
class InputAreaList;
class Sprite;

// Bits of a wait's function mask.
inline constexpr uint32_t kFunctionHistory = 0x001;
inline constexpr uint32_t kFunctionHide = 0x002;
inline constexpr uint32_t kFunctionSubMenu = 0x004;
inline constexpr uint32_t kFunctionScriptAreas = 0x008;
inline constexpr uint32_t kFunctionAuto = 0x010;
inline constexpr uint32_t kFunctionSkip = 0x020;
inline constexpr uint32_t kFunctionReadSkip = 0x040;
inline constexpr uint32_t kFunctionHideKeys = 0x080;
inline constexpr uint32_t kFunctionHistoryWheel = 0x100;
inline constexpr uint32_t kFunctionHistoryKeys = 0x200;

// -1: not offered.
struct WaitSystemIds {
  int32_t history = -1;
  int32_t hide = -1;
  int32_t skip = -1;
  int32_t auto_mode = -1;
  int32_t read_skip = -1;
  int32_t key_in_skip = -1;
  int32_t sub_menu = -1;
  int32_t script_first = -1;
};

struct WaitSystemOffer {
  uint32_t mask = 0;
  int32_t first_id = 0;
  // The click wait: an id for the held KeyInSkip keys, and the script areas' keys.
  bool click_wait = false;
  // Whether the right button may reach the sub-menu script (besides its mask bit).
  bool sub_menu = false;
};

// Adds the areas; their sprites are appended to `sprites`.
WaitSystemIds WaitSystemAreasAdd(ScriptContext& context, InputAreaList& list,
                                 std::vector<Sprite*>& sprites, const WaitSystemOffer& offer);
// The Auto area of the present auto mode (AutoModeExecute while it is on) under the id.
void WaitAutoAreaAdd(ScriptContext& context, InputAreaList& list, std::vector<Sprite*>& sprites,
                     int32_t id);
// Whether the sub-menu script may run from a wait of the running frame.
bool WaitSubMenuAllowed(const ScriptContext& context);
// The script area of a chosen id; null when there is none or it only shows something.
const ScriptArea* WaitScriptAreaFor(const ScriptContext& context, const WaitSystemIds& ids,
                                    int32_t id);

}  // namespace tarn
