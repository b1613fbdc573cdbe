#pragma once

// The sample game played in this process: the engine's entry function runs on the calling
// thread as the UI thread, and a reader thread looks at the screen and clicks through the test
// seam. Every wait of the reader ends when the game has ended or its deadline has passed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/graphic_layer.h"
#include "graphics/sprite.h"
#include "support/temp_game_folder.h"

namespace tarn {

class SampleGame {
 public:
  // A fresh game folder holding the built sample game.
  SampleGame();

  const TempGameFolder& folder() const { return folder_; }
  // Plays the game with `reader` on its own thread; the entry function's exit code.
  int Play(const std::function<void()>& reader);
  bool Over() const;

  // The characters the text window shows, as UTF-8; `each` sees every rendered-text sprite of
  // the text window, under the render lock.
  static std::string ShownText(
      const std::function<void(const GraphicLayer&, const Sprite&)>& each = {});
  // The text window's text once it has stood still for 800 ms, not empty, with the game waiting
  // (a line stalled on a busy machine is not standing); "" when over.
  std::string StandingText();
  // Until `done` holds (checked every 20 ms); false when over first.
  bool WaitFor(const std::function<bool()>& done);
  // Whether a wait of the game is registered with the game window.
  static bool Waiting();
  // A left click on the game window.
  static void Click(int32_t x, int32_t y);
  // The close box; the game asks whether to quit.
  static void Close();

 private:
  TempGameFolder folder_;
  std::atomic<bool> ended_{false};
  std::chrono::steady_clock::time_point deadline_;
};

// Standard error goes to a file while the object lives, and can be read as it grows.
class StderrTap {
 public:
  StderrTap();
  ~StderrTap();
  StderrTap(const StderrTap&) = delete;
  StderrTap& operator=(const StderrTap&) = delete;
  // Everything written so far.
  std::string Text() const;

 private:
  std::string path_;
  int saved_ = -1;
};

}  // namespace tarn
