#pragma once

// Movies inside the game window. The MoviePlayer waits on the GameThread while the movie's
// frames are presented from there, and, as a waiter of the game window, sees keys, clicks and
// the window's end on the UI thread; the two meet only through the playing flag. The movie's
// sound plays in our mixer and fades out over 500 ms at the end.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "shell/window_waiter.h"

namespace tarn {

class GameWindow;
struct MovieFrame;
struct PresenterTexture;
struct WindowRect;

inline constexpr int32_t kMovieVolumeMax = 1000;

class MoviePlayer : public WindowWaiter {
 public:
  // MoviePlayerMessage.
  void WaiterMessage(WindowHandle window, uint32_t message, uintptr_t wparam,
                     intptr_t lparam) override;

  std::atomic<int32_t> movie_volume{kMovieVolumeMax};
  // The game window's cursor-hidden flag when the movie began.
  uint8_t saved_cursor_state = 0;
  std::atomic<uint8_t> skippable{0};
  // Set while the movie plays; cleared by the UI thread to end it.
  std::atomic<uint8_t> playing{0};
  // The attenuation of the movie's sound now (hundredths of a decibel); -10000 without one.
  std::atomic<int32_t> attenuation{-10000};
};

// The process-wide player.
MoviePlayer& MoviePlayerGet();

// One frame as one quad over the rectangle of the window's picture, in a scene of its own under
// the render lock (both renderers); the texture has the frame's size.
bool MovieFramePresent(GameWindow& window, PresenterTexture& texture, const MovieFrame& frame,
                       const WindowRect& rect);

// UI thread (MsgMovieOpen and MsgMovieClose of the ApplicationWindow, and shut-down).
bool MovieSystemOpen();
bool MovieSystemClose();

// GameThread: the whole movie; false when it could not be shown (after the box).
bool MoviePlayerPlay(MoviePlayer& player, GameWindow& window, std::string_view file,
                     bool skippable);
// rect: where in the window (null: all of it).
bool MoviePlayerRun(MoviePlayer& player, GameWindow& window, std::string_view file, bool skippable,
                    const WindowRect* rect);

}  // namespace tarn
