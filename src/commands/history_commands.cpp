/*
 * Passes the history commands on to the history module, which runs the mode or stores one entry
 * made from the listed layers.
 */
#include "commands/history_commands.h"

#include <algorithm>
#include <vector>

#include "interaction/history.h"

namespace tarn {

namespace {

// The most layers one entry takes from a command.
constexpr size_t kHistoryRecordLayersMax = 16;

}  // namespace

std::unique_ptr<ScriptValue> CommandHistoryMode(ScriptContext& context, ScriptArguments) {
  HistoryModeRun(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandHistoryRecord(ScriptContext& context,
                                                  ScriptArguments arguments) {
  std::vector<int32_t> layers;
  // Arguments after the sixteenth are dropped without an error, so the call still records the
  // first sixteen.
  for (size_t i = 0; i < std::min(arguments.size(), kHistoryRecordLayersMax); ++i) {
    layers.push_back(arguments[i].IntegerGet());
  }
  // Missing layers are passed over; with none left nothing is recorded.
  if (!layers.empty()) HistoryEntryRecord(context, int32_t(layers.size()), layers.data());
  return nullptr;
}

}  // namespace tarn
