/*
 * Runs the scripts on a thread of their own, from preparing the window and device to releasing
 * what they used. GameThreadMain calls GameThreadRun, which creates the window, settles the
 * display mode and then repeats StartScriptRun for as long as a script leaves restart_request set.
 * Each run gets fresh layers, while the window and the ScriptContext are the same objects
 * throughout. Changes to the layers are made under the render lock, and the full-screen switches
 * are sent to the window as menu commands. When the loop is over, a message to the
 * ApplicationWindow announces the end.
 */
#include "shell/game_thread.h"

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/surface_load.h"
#include "graphics/weather.h"
#include "platform/win_constants.h"
#include "platform/window_system.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "script/script_converter.h"
#include "script/script_executor.h"
#include "script/script_file.h"
#include "shell/application_window.h"
#include "shell/game_window.h"
#include "shell/global_objects.h"
#include "shell/random_range.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

constexpr const char* kStartScriptName = "start.tns";
constexpr const char* kSystemGraphicName = "system.tng";
constexpr int32_t kTextWindowX = 24;
constexpr int32_t kTextWindowY = 382;
constexpr SurfaceRect kTextWindowArea{10, 5, 586, 78};

// Atomic because RunningContextGet can be called from other threads; StartScriptRun sets it and
// GameThreadRun clears it after the last run.
std::atomic<ScriptContext*> running_context{nullptr};

void ScreenLayerCreate(GraphicLayerManager& manager, int32_t number, int32_t x, int32_t y) {
  GraphicLayer* layer = GraphicLayerCreate(manager, number);
  if (layer == nullptr) return;
  // Held to the end of the function, so code that takes the same lock never meets a layer that is
  // visible but not yet placed, or a text window without its text area.
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayerMove(*layer, x, y);
  if (number == kTextWindowLayer) {
    layer->textArea = kTextWindowArea;
    TextCursorHome(*layer);
  }
  GraphicLayerVisibleSet(*layer, 1);
}

// A fresh manager for every run of "start.tns"; the old one is freed once nobody sees it.
GraphicLayerManager& LayerManagerRenew(GameWindow& window) {
  // Declared outside the locked block so that the old layers are destroyed after the render lock
  // is released; inside the block only the pointers change hands.
  std::unique_ptr<GraphicLayerManager> previous;
  {
    RecursiveLockGuard guard(RenderLockGet());
    previous = std::move(window.layer_manager);
    window.layer_manager = std::make_unique<GraphicLayerManager>();
  }
  previous.reset();  // its layers go with it
  return *window.layer_manager;
}

void DefaultTextWindowGroupAppend(SystemEnvironment& environment, int32_t layer_number) {
  // Every restart appends: the group must not grow past its slots.
  int32_t& count = environment.default_text_window_group_count;
  // The count is also the index of the next free slot, so a negative one is refused as well as a
  // full group.
  if (count < 0 || count >= kDefaultTextWindowGroupCapacity) return;
  environment.default_text_window_group[size_t(count)] = layer_number;
  ++count;
}

// One run of the start script. restart_request is cleared first, so the loop in GameThreadRun ends
// unless this run asks for another.
void StartScriptRun(GameWindow& window, ScriptContext& context) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.restart_request = 0;
  environment.auto_mode = 0;
  GraphicLayerManager& manager = LayerManagerRenew(window);
  ScreenLayerCreate(manager, kTextWindowLayer, kTextWindowX, kTextWindowY);
  ScreenLayerCreate(manager, kSecondScreenLayer, 0, 0);
  // The context must take the new manager before TextWindowSelect and the script use it, since
  // LayerManagerRenew has already freed that of the previous run.
  context.layer_manager = &manager;
  running_context = &context;
  TextWindowSelect(context, kTextWindowLayer);
  DefaultTextWindowGroupAppend(environment, kTextWindowLayer);
  ScriptContextInit(context);
  GraphicLayerWorkImagesRelease(manager);
  WeatherRestart(manager);
  ScriptFileCall(context, kStartScriptName);
  ScriptFrameListRun(context);
}

// Full screen is chosen when the setting asks for it, when the desktop has 8 bits per pixel or
// fewer, or when the window would fill it in either direction. Equality counts: a 640 by 480
// window on a 640 by 480 desktop switches, while on a 1024 by 768 desktop in 32 bits it stays a
// window.
void FullScreenDecide(GameWindow& window) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  const bool wanted = environment.desktop_bits_per_pixel <= 8 ||
                      environment.desktop_height <= environment.window_height;
  if (environment.desktop_width <= environment.window_width || wanted || environment.full_screen) {
    // The menu command switches and sets the flag itself.
    environment.full_screen = 0;
    MessageSend(window.handle, WM_COMMAND, kMenuFullScreen, 0);
  }
}

}  // namespace

bool GameThreadStart(GameThread& thread) {
  // The cast relies on the worker handing the routine the same object that was started here, which
  // is a GameThread.
  return WorkerThreadStart(
      thread, [](WorkerThread& self) { GameThreadMain(static_cast<GameThread&>(self)); });
}

GameThread& GameThreadGet() {
  static GameThread thread;
  return thread;
}

uint32_t GameThreadMain(GameThread&) {
  GameThreadRun();
  const ApplicationWindow* application = SystemEnvironmentGet().application_window;
  // Posted, not sent, so this thread can finish without waiting for the UI thread. It also happens
  // when GameThreadRun gave up early, so a window that could not be created still ends the
  // program.
  if (application != nullptr) MessagePost(application->handle, WM_DESTROY, 0, 0);
  return 0;
}

uint32_t GameThreadRun() {
  SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindow& window = GameWindowGet();
  ScriptContext& context = ScriptContextGet();
  RandomSeedFromClock();
  SaveDataFileDelete(0);
  SaveDirectoryFileDelete(kSnapshotFileName);
  ScriptConverterLoad();
  window.width = environment.window_width;
  window.height = environment.window_height;
  WindowCentreOnScreen(window);
  window.context = &context;
  // Only the script converter has been loaded so far, so it alone is undone on failure.
  if (!WindowCreateRequest(window)) {
    ScriptConverterUnload();
    return 0;
  }
  Direct3DDeviceCreate(window.handle, window.width, window.height, false,
                       environment.wait_for_vertical_blank != 0,
                       environment.keep_display_mode_in_full_screen != 0);
  SurfaceLoad(SystemGraphicGet(), kSystemGraphicName);
  // Decided before WindowShow, so that the mode is switched before this routine shows the window.
  FullScreenDecide(window);
  WindowShow(window, true);
  // StartScriptRun makes the layer manager only later, so there may be none yet.
  if (window.layer_manager != nullptr) DirtyRectAll(*window.layer_manager);
  WindowUpdateLocked(window);
  // The body comes before the test because the start script has to run at least once.
  do {
    StartScriptRun(window, context);
  } while (environment.restart_request);
  if (environment.full_screen) {
    MessageSend(window.handle, WM_COMMAND, kMenuWindowMode, 0);
    // Kept for "System.dat": the next start opens in full screen again.
    environment.full_screen = 1;
  }
  // Cleared before the releases below, so RunningContextGet stops giving out the context while its
  // resources go away.
  running_context = nullptr;
  // The surface object is static and outlives this thread, so its contents are released by hand.
  SurfaceRelease(SystemGraphicGet());
  ScriptConverterUnload();
  return 0;
}

ScriptContext* RunningContextGet() {
  return running_context;
}

}  // namespace tarn
