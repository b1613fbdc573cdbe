/*
 * Turns script calls into requests to the CD player, while the context keeps the last track number
 * and repeat choice. The repeat choice outlives the call that set it, so a CD call with one
 * argument plays with whatever CD or CDPlayMode stored before. A command called without the
 * arguments it needs leaves the player alone and returns null, and only CommandCDSilentGet ever
 * hands a value back to the script.
 */
#include "commands/cd_commands.h"

#include <atomic>

#include "interaction/input_area.h"
#include "interaction/reading_mode.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/cd_player.h"

namespace tarn {

namespace {

constexpr int32_t kCdRepeat = 1;
constexpr int32_t kElapsedSinceTrackStart = 2;

// Only the first CDNameSet of a run chooses the drive.
std::atomic<bool>& CdNameChosen() {
  static std::atomic<bool> chosen{false};
  return chosen;
}

}  // namespace

std::unique_ptr<ScriptValue> CommandCD(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() != 1 && arguments.size() != 2) return nullptr;
  const int32_t track = arguments[0].IntegerGet();
  context.cd_track = track;
  if (arguments.size() == 2) context.cd_play_mode = arguments[1].IntegerGet() == kCdRepeat ? 1 : 0;
  const bool skipping = WaitSkipCheck(context);
  // Track 0 means stop. While waits are being skipped, CdStopReset runs even when a new track
  // follows, and it must come before CdPlay or it would act on the track just started.
  if (track != 0) {
    if (skipping) CdStopReset();
    CdPlay(track, uint32_t(context.cd_play_mode));
  } else if (skipping) {
    CdStopReset();
  } else {
    CdStop();
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCDPlayMode(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  context.cd_play_mode = arguments[0].IntegerGet() == kCdRepeat ? 1 : 0;
  CdPlayModeSet(uint32_t(context.cd_play_mode));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCDNameSet(ScriptContext&, ScriptArguments arguments) {
  if (CdNameChosen().exchange(true)) return nullptr;
  const char* name = arguments.empty() ? nullptr : arguments[0].TextGet();
  if (name != nullptr && SystemEnvironmentGet().cd_mode == 0) CdDriveFindByName(name);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCDWait(ScriptContext& context, ScriptArguments arguments) {
  const int32_t ms = arguments.empty() ? 0 : arguments[0].IntegerGet();
  if (ms < 1) return nullptr;
  const uint32_t elapsed = CdElapsedGet(kElapsedSinceTrackStart);
  // The wait counts from the start of the track, not from this call: with ms 5000 and 3200
  // elapsed, 1800 remain. Returning here when the time has passed also keeps the unsigned
  // subtraction below from wrapping to a huge wait.
  if (elapsed >= uint32_t(ms)) return nullptr;
  GameWindow& window = GameWindowGet();
  InputAreaList list(window, &context.sound_manager);
  InputArea* area = InputAreaCreate(list, 0);
  InputAreaRectSet(*area, 0, 0, window.width - 1, window.height - 1);
  InputAreaListWait(list, uint32_t(ms) - elapsed);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCDPlayTime(ScriptContext&, ScriptArguments) {
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCDSilentSet(ScriptContext&, ScriptArguments arguments) {
  if (!arguments.empty()) CdSilentSet(arguments[0].IntegerGet() != 0 ? 1 : 0);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCDSilentGet(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(CdPlayerGet().silent == 1 ? 1 : 0);
}

}  // namespace tarn
