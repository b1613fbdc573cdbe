/*
 * Runs the game window on the test's own thread and script work on a second one, so that a test
 * can send input while a script waits. PumpUntil is the wait that the others build on: it keeps
 * handling window events until a condition holds or time runs out. Input helpers push their events
 * and then fence. Layers are created, composed and deleted under the render lock, and the game
 * thread reports back through atomics.
 */
#include "support/area_kit.h"

#include "interaction/game_window_menus.h"

#include <stdlib.h>

#include <chrono>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface_filters.h"
#include "platform/key_state.h"
#include "platform/popup_menu.h"
#include "platform/ui_test_seam.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kPatternSize = 20;
constexpr int32_t kPatternCount = 3;

}  // namespace

void AreaKitPatternsMake(Surface& picture) {
  SurfaceCreate(picture, kPatternSize * kPatternCount, kPatternSize, 32);
  const uint32_t colours[kPatternCount] = {kAreaKitRed, kAreaKitGreen, kAreaKitBlue};
  AnimationTable& table = picture.animation;
  for (int32_t p = 0; p < kPatternCount; ++p) {
    // Fills take a COLORREF (0x00BBGGRR).
    const uint32_t c = colours[p];
    // Red and blue swap places while green stays: 0xFF0000 becomes 0x0000FF.
    const uint32_t colorref = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    SurfaceRectFill(picture, {p * kPatternSize, 0, (p + 1) * kPatternSize, kPatternSize}, colorref);
    // Each pattern has exactly one record, so its start index equals its own number.
    table.patternStart.push_back(p);
    table.patternLength.push_back(1);
    table.records.push_back({p * kPatternSize, 0, kPatternSize, kPatternSize, 0x7FFFFFFF, 0, 0, 0});
  }
  table.recordCount = kPatternCount;
  table.patternCount = kPatternCount;
}

// Static because the command handler is a static function with no kit to refer to. Kits therefore
// share the slots, and the constructor clears them.
std::array<std::atomic<int32_t>, 8> AreaKit::marks_{};

std::unique_ptr<ScriptValue> AreaKit::MarkSet(ScriptContext&, ScriptArguments arguments) {
  // A call with another argument count, or a slot outside 0 to 7, is ignored without an error.
  if (arguments.size() == 2) {
    const int32_t slot = arguments[0].IntegerGet();
    if (slot >= 0 && slot < int32_t(marks_.size()))
      marks_[size_t(slot)] = arguments[1].IntegerGet();
  }
  return nullptr;
}

AreaKit::AreaKit() : window(GameWindowGet()) {
  for (std::atomic<int32_t>& mark : marks_) mark = 0;
  UiThreadInit();
  SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
  KeyStateClear();
  window.WindowCreate();
  // The window keeps its popup menu, so a right click is the menu's unless a script or a
  // setting takes it; the menu answers from an empty queue (nothing picked) instead of showing.
  // No slot-menu refresher reads the settings that the kits of the tests set again.
  GameWindowMenusDestroy();
  setenv("TARN_POPUPMENU", "", 1);
  PopupMenuQueueReset();
  // Held to the end of the constructor, so the layers and the source picture are set up under one
  // lock.
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayerManager& manager = *window.layer_manager;
  context->layer_manager = &manager;
  display = GraphicLayerCreate(manager, kAreaKitDisplayLayer);
  display->visible = 1;
  source = GraphicLayerCreate(manager, kAreaKitSourceLayer);
  source->visible = 0;
  AreaKitPatternsMake(source->image);
}

AreaKit::~AreaKit() {
  // The work must have ended before the layers and window it may use go away; destroying a thread
  // that is still joinable would also terminate the program.
  Finish();
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayersDeleteAll(*window.layer_manager);
  }
  window.WindowDestroy();
  // The window is not owned by the kit and outlives it, while the context is destroyed right after
  // this body, so the pointer would dangle.
  window.context = nullptr;
  unsetenv("TARN_POPUPMENU");
  PopupMenuQueueReset();
  UiThreadShutdown();
  SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
}

void AreaKit::Start(std::function<void()> work) {
  // Earlier work is joined first, since assigning over a joinable std::thread terminates the
  // program. The flag below is cleared before the thread starts; cleared later, it could overwrite
  // the finished mark of very short work.
  Finish();
  game_done_ = false;
  game_ = std::thread([this, work = std::move(work)] {
    work();
    game_done_ = true;
  });
}

bool AreaKit::PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // time-out of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    TestEventFence();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool AreaKit::WaiterRegistered() {
  return PumpUntil([&] {
    for (WindowWaiter* waiter : window.waiters.Snapshot()) {
      if (waiter != nullptr) return true;
    }
    return false;
  });
}

bool AreaKit::Finish(int timeout_ms) {
  const bool ended = PumpUntil([&] { return game_done_.load(); }, timeout_ms);
  // After a time-out the join still waits, now without pumping, until the work ends by itself; the
  // result stays false.
  if (game_.joinable()) game_.join();
  return ended;
}

void AreaKit::Click(int x, int y, int button) {
  TestMouseButtonPush(window.handle, button, x, y, true);
  // Press and release are both queued before the single fence.
  TestMouseButtonPush(window.handle, button, x, y, false);
  TestEventFence();
}

void AreaKit::Move(int x, int y) {
  TestMouseMovePush(window.handle, x, y);
  TestEventFence();
}

void AreaKit::Key(const char* name) {
  TestKeyPush(window.handle, name, true);
  TestKeyPush(window.handle, name, false);
  TestEventFence();
}

uint32_t AreaKit::PixelAt(int32_t x, int32_t y) {
  Surface frame;
  SurfaceCreate(frame, window.width, window.height, 32);
  {
    // The lock covers only the composing, because the frame is a local surface that no other
    // thread sees. The mask below drops the top byte, leaving 0xRRGGBB.
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayersComposeAll(*window.layer_manager, frame, {0, 0, window.width, window.height});
  }
  return frame.Row(frame.colourPixels, y)[x] & 0xFFFFFF;
}

}  // namespace tarn
