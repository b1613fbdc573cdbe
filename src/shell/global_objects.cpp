/*
 * Owns several process-wide objects as function-local statics and fixes the order in which they
 * and those of other subsystems come to life. Such a static is built on the first call of its
 * getter, so GlobalObjectsConstruct calls the getters one after another just for that effect.
 */
#include "shell/global_objects.h"

#include "graphics/frame_clock.h"
#include "graphics/surface.h"
#include "graphics/weather.h"
#include "savedata/read_text_store.h"
#include "script/script_context.h"
#include "shell/archive.h"
#include "shell/game_thread.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/cd_player.h"
#include "sound/movie_player.h"
#include "sound/sound_stream_thread.h"
#include "sound/sound_timer_thread.h"

namespace tarn {

Surface& SystemGraphicGet() {
  static Surface surface;
  return surface;
}

ScriptContext& ScriptContextGet() {
  static ScriptContext context;
  return context;
}

std::mutex& SystemDataLockGet() {
  static std::mutex lock;
  return lock;
}

// Must run before other code uses these getters, or an early call would move its object forward in
// the order. The game thread comes last and is therefore destroyed first: its destructor closes
// the thread while the window, context and environment still exist.
void GlobalObjectsConstruct() {
  CdPlayerGet();
  FrameClockGet();
  MoviePlayerGet();
  WeatherSurfaceGet();
  SoundStreamThreadGet();
  SoundTimerThreadGet();
  GameWindowGet();
  SystemGraphicGet();
  ScriptContextGet();
  ArchiveSetGet();
  ReadTextStoreGet();
  SystemEnvironmentGet();
  SystemDataLockGet();
  GameThreadGet();
}

}  // namespace tarn
