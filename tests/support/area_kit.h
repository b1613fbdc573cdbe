#pragma once

// The game window with a handle, made on the calling thread (which becomes the UI thread), and
// a context whose layers are the window's: display layer 20 (visible, at the origin) and source
// layer 30 (hidden) whose picture holds three 20x20 patterns, 0 red, 1 green, 2 blue. Work for
// the GameThread runs on a thread of its own while this thread pumps the window's messages.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "graphics/graphic_layer.h"
#include "script/command_table.h"
#include "script/script_context.h"
#include "shell/game_window.h"

namespace tarn {

inline constexpr int32_t kAreaKitDisplayLayer = 20;
inline constexpr int32_t kAreaKitSourceLayer = 30;
inline constexpr uint32_t kAreaKitRed = 0xFF0000;
inline constexpr uint32_t kAreaKitGreen = 0x00FF00;
inline constexpr uint32_t kAreaKitBlue = 0x0000FF;

// A picture of the three patterns.
void AreaKitPatternsMake(Surface& picture);

struct AreaKit {
  AreaKit();
  ~AreaKit();
  AreaKit(const AreaKit&) = delete;
  AreaKit& operator=(const AreaKit&) = delete;

  // Whether the game thread's work still runs.
  bool Running() const { return !game_done_; }
  // Scripts mark their progress with sin(slot, value), which stands in for a marking command
  // (one that also runs in interrupt blocks) while the kit lives: the test reads these atomics,
  // never the script's own variables while the game thread runs.
  static int32_t Mark(int slot) { return marks_[size_t(slot)]; }

  // Starts `work` on the game thread.
  void Start(std::function<void()> work);
  // Pumps messages until the game thread's work has ended (false after the time-out).
  bool Finish(int timeout_ms = 30000);
  // Pumps messages until `done` holds (false after the time-out).
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 30000);
  // Pumps until a waiter is registered with the window.
  bool WaiterRegistered();

  void Click(int x, int y, int button = 1);
  void Move(int x, int y);
  void Key(const char* name);

  // The colour (0xRRGGBB) of the composed game picture at a point.
  uint32_t PixelAt(int32_t x, int32_t y);

  GameWindow& window;
  std::unique_ptr<ScriptContext> context = std::make_unique<ScriptContext>();
  GraphicLayer* display = nullptr;
  GraphicLayer* source = nullptr;

 private:
  static std::unique_ptr<ScriptValue> MarkSet(ScriptContext& context, ScriptArguments arguments);
  static std::array<std::atomic<int32_t>, 8> marks_;

  std::thread game_;
  std::atomic<bool> game_done_{true};
  CommandHandlerOverride mark_{"sin", &AreaKit::MarkSet};
};

}  // namespace tarn
