/*
 * Tells new input from old by comparing each counter's running count with the count last noted.
 * One query only looks; the other also marks what it found as seen.
 */
#include "script/script_input.h"

#include "shell/game_window.h"

namespace tarn {

namespace {

bool CounterNew(const InputCounter& counter) {
  return counter.count != counter.last_seen;
}

}  // namespace

bool ScriptInputDecideOrLeftNew() {
  const GameWindow& window = GameWindowGet();
  return CounterNew(window.decide_key) || CounterNew(window.left_button);
}

bool ScriptInputEraseOrRightTake() {
  GameWindow& window = GameWindowGet();
  if (!CounterNew(window.window_erase_key) && !CounterNew(window.right_button)) return false;
  // Both counts are noted even if one was new, so a key and a click together answer once.
  window.window_erase_key.last_seen = window.window_erase_key.count;
  window.right_button.last_seen = window.right_button.count;
  return true;
}

}  // namespace tarn
