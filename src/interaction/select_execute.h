#pragma once

// The choice engine behind Select, MouseSelect and their TTE variants: reads the choice's block
// without running it, offers its items and the system areas of the function mask, runs timer
// blocks while it waits and sends execution into the chosen item's block.

#include <cstdint>
#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

inline constexpr int32_t kSelectTimerTimeOut = 1;
inline constexpr int32_t kSelectTimerOnce = 2;
inline constexpr int32_t kSelectTimerInterval = 3;

struct SelectTimer {
  int32_t kind = kSelectTimerTimeOut;
  // Milliseconds after the wait started.
  int64_t due = 0;
  int32_t period = 0;
  // Code index of the "{" that opens the timer's block, and of its "}" once it ran.
  int32_t block = 0;
  int32_t block_end = 0;
};

// The engine of the six choice commands; the context's choice-running field tells Select (1)
// from MouseSelect (2). The result is the chosen id + 1, 0 when nothing was chosen; none when a
// load or restart request was pending.
std::unique_ptr<ScriptValue> SelectExecute(ScriptContext& context, ScriptArguments arguments);

// The ".SELECT:%d" record of already-chosen items in the read-text store.
bool SelectChoiceAlreadyCheck(int32_t select_id, int32_t choice_id);
void SelectChoiceAlreadySet(int32_t select_id, int32_t id_count, int32_t choice_id, uint8_t value);

}  // namespace tarn
