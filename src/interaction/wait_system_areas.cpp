/*
 * Turns a wait's function mask into input areas and maps a chosen id back to its script area.
 * WaitSystemAreasAdd first deals out consecutive ids, then adds the areas, keys, buttons and
 * message under them, and returns the ids for the wait to compare with its result.
 * WaitScriptAreaFor finds a node by its position in context.script_areas, so that list must keep
 * its order between the two calls.
 */
#include "interaction/wait_system_areas.h"

#include "interaction/input_area.h"
#include "script/area_record.h"
#include "script/script_context.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

void RecordAdd(ScriptContext& context, InputAreaList& list, std::vector<Sprite*>& sprites,
               int record, int32_t id) {
  // System areas are not key-navigable: the arrow keys keep to the wait's own areas.
  InputAreaAdd(context.area_records[size_t(record)], id, 1, 0, context, list, sprites, 0);
}

void KeysAdd(InputAreaList& list, int32_t id, const KeyList& keys) {
  // The area gets a copy, so the environment's or script area's own key list stays separate from
  // it.
  InputAreaKeyListSet(*InputAreaCreate(list, id), KeyListCopy(keys));
}

void ScriptAreasAdd(ScriptContext& context, InputAreaList& list, std::vector<Sprite*>& sprites,
                    int32_t first, bool keys) {
  int32_t id = first;
  for (const ScriptArea& node : context.script_areas) {
    // Counted before the skip below, so ids follow list positions: with first 7 and a history-only
    // second node, the third node still gets 9.
    const int32_t node_id = id++;
    // The history viewer's areas keep their id but are not offered here.
    if (node.record.HistoryOnly()) continue;
    // A node with a zero rectangle gets no area from its record, but in a click wait its keys can
    // still choose it.
    if (!node.record.RectIsZero()) {
      // A name that is present but empty marks an indicator; a missing name does not.
      const bool indicator = node.script_name.has_value() && node.script_name->empty();
      InputArea* area =
          InputAreaAdd(node.record, node_id, 1, 0, context, list, sprites, indicator ? 1 : 0);
      if (area != nullptr) area->mouse_over = node.mouse_over;
    }
    if (keys && node.keys.count > 0) KeysAdd(list, node_id, node.keys);
  }
}

}  // namespace

WaitSystemIds WaitSystemAreasAdd(ScriptContext& context, InputAreaList& list,
                                 std::vector<Sprite*>& sprites, const WaitSystemOffer& offer) {
  const uint32_t mask = offer.mask;
  const SystemEnvironment& environment = SystemEnvironmentGet();
  WaitSystemIds ids;
  int32_t next = offer.first_id;
  // An absent function uses up no number. With first_id 4, mask 0x00B and click_wait set, history
  // is 4, hide 5, key_in_skip 6 and script_first 7.
  if (mask & kFunctionHistory) ids.history = next++;
  if (mask & kFunctionHide) ids.hide = next++;
  if (mask & kFunctionSkip) ids.skip = next++;
  if (mask & kFunctionAuto) ids.auto_mode = next++;
  if (mask & kFunctionReadSkip) ids.read_skip = next++;
  if (offer.click_wait) ids.key_in_skip = next++;
  if (mask & kFunctionSubMenu) ids.sub_menu = next++;
  // The script areas take this id and as many after it as the list is long, so they have to come
  // last.
  if (mask & kFunctionScriptAreas) ids.script_first = next;

  if (ids.history >= 0) {
    RecordAdd(context, list, sprites, kAreaHistoryMode, ids.history);
    // The key and wheel bits have an effect just when the history bit is set too, as they share
    // its id.
    if (mask & kFunctionHistoryKeys) KeysAdd(list, ids.history, environment.HistoryModeKeys);
    if (mask & kFunctionHistoryWheel) {
      InputAreaButtonSet(*InputAreaCreate(list, ids.history), kButtonWheelUp);
    }
  }
  if (ids.hide >= 0) {
    RecordAdd(context, list, sprites, kAreaWindowErase, ids.hide);
    if (mask & kFunctionHideKeys) KeysAdd(list, ids.hide, environment.WindowEraseKeys);
    // The menu's hide command arrives as this message in every wait.
    InputAreaMessageSet(*InputAreaCreate(list, ids.hide), MsgTextWindowHide);
  }
  if (ids.skip >= 0) RecordAdd(context, list, sprites, kAreaSkip, ids.skip);
  if (ids.auto_mode >= 0) WaitAutoAreaAdd(context, list, sprites, ids.auto_mode);
  if (ids.read_skip >= 0) RecordAdd(context, list, sprites, kAreaAlreadySkip, ids.read_skip);
  if (ids.key_in_skip >= 0) {
    InputArea& area = *InputAreaCreate(list, ids.key_in_skip);
    InputAreaKeyListSet(area, KeyListCopy(environment.KeyInSkipKeys));
    area.held = 1;
  }
  // The id was dealt out by the mask alone; a refusal here leaves it unused and does not shift the
  // script areas' ids.
  if (ids.sub_menu >= 0 && offer.sub_menu && WaitSubMenuAllowed(context)) {
    InputAreaButtonSet(*InputAreaCreate(list, ids.sub_menu), kButtonRight);
  }
  if (ids.script_first >= 0) {
    ScriptAreasAdd(context, list, sprites, ids.script_first, offer.click_wait);
  }
  return ids;
}

void WaitAutoAreaAdd(ScriptContext& context, InputAreaList& list, std::vector<Sprite*>& sprites,
                     int32_t id) {
  // The mode is read at the time of the call, so an area added earlier does not follow a later
  // change.
  const bool on = SystemEnvironmentGet().auto_mode != 0;
  RecordAdd(context, list, sprites, on ? kAreaAutoModeExecute : kAreaAutoMode, id);
}

bool WaitSubMenuAllowed(const ScriptContext& context) {
  return context.sub_menu_script_name.has_value() && context.current_frame != nullptr &&
         context.current_frame->sub_menu_allowed == 1;
}

const ScriptArea* WaitScriptAreaFor(const ScriptContext& context, const WaitSystemIds& ids,
                                    int32_t id) {
  // script_first is -1 when script areas were not offered; without the first test, id 3 would then
  // pass as position 4.
  if (ids.script_first < 0 || id < ids.script_first) return nullptr;
  int32_t position = id - ids.script_first;
  for (const ScriptArea& node : context.script_areas) {
    // Skips `position` nodes: 2 passes over two and stops at the third. History-only nodes count
    // as well, to match ScriptAreasAdd. An id past the end of the list gives null.
    if (position-- > 0) continue;
    // No name, or the empty name of an indicator, starts nothing.
    if (!node.script_name.has_value() || node.script_name->empty()) return nullptr;
    return &node;
  }
  return nullptr;
}

}  // namespace tarn
