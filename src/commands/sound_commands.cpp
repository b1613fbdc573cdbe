/*
 * Script commands that start and stop MIDI music, play a movie in the game window and set or read
 * the movie volume. The first argument is the file or the volume, and without a file nothing is
 * played. Around the movie player's call the window is marked as playing, and afterwards it is
 * redrawn in full.
 */
#include "commands/sound_commands.h"

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "script/script_context.h"
#include "script/script_frame.h"
#include "shell/game_window.h"
#include "sound/midi_player.h"
#include "sound/movie_player.h"

namespace tarn {

std::unique_ptr<ScriptValue> CommandMIDIPlay(ScriptContext&, ScriptArguments arguments) {
  const char* file = arguments.empty() ? nullptr : arguments[0].TextGet();
  if (file != nullptr) MidiPlay(file);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandMIDIStop(ScriptContext&, ScriptArguments) {
  MidiStop();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandMoviePlay(ScriptContext& context, ScriptArguments arguments) {
  const char* file = arguments.empty() ? nullptr : arguments[0].TextGet();
  if (file == nullptr) return nullptr;
  GameWindow& window = GameWindowGet();
  window.movie_playing = 1;
  // Skipping needs a current frame whose wait_skip_policy is not 0.
  const bool skippable =
      context.current_frame != nullptr && context.current_frame->wait_skip_policy != 0;
  MoviePlayerPlay(MoviePlayerGet(), window, file, skippable);
  window.movie_playing = 0;
  // The context's own manager goes before the window's; with neither, the window is updated
  // without a dirty rectangle.
  GraphicLayerManager* manager =
      context.layer_manager != nullptr ? context.layer_manager : window.layer_manager.get();
  if (manager != nullptr) DirtyRectAdd(*manager, 0, 0, window.width, window.height);
  WindowUpdateLocked(window);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandMovieVolumeSet(ScriptContext&, ScriptArguments arguments) {
  MoviePlayer& player = MoviePlayerGet();
  if (arguments.size() == 1) player.movie_volume = arguments[0].IntegerGet();
  return ScriptValueInteger(player.movie_volume);
}

}  // namespace tarn
