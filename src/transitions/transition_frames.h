#pragma once

// What the transition routines draw with: the window's two frames, the snapshot of the old
// picture, and the transition layer that Direct3D routines put on top.

#include <cstdint>
#include <vector>

#include "graphics/surface.h"
#include "shell/window.h"
#include "transitions/transition.h"

namespace tarn {

class GameWindow;
class GraphicLayer;

// The shown image and the composed frame are window-sized 32-bit pictures with pixels.
bool TransitionFramesReady(const GameWindow& window);

WindowRect TransitionWindowRect(const TransitionRect& r);
bool TransitionRectEmpty(const TransitionRect& r);
// The rectangle cut to the window.
TransitionRect TransitionRectInWindow(const GameWindow& window, TransitionRect r);

// Copies the rectangle (rows from the top) of one frame to the same place of another, cut to
// both.
void FrameRectCopy(Surface& to, const Surface& from, TransitionRect r);
// Copies the source rectangle to (x, y) of the other frame, cut to both frames and to the clip.
void FrameBlit(Surface& to, const Surface& from, TransitionRect source, int32_t x, int32_t y,
               TransitionRect clip);

// A copy of the shown image: the old picture, for routines that read it after overwriting it.
class TransitionSnapshot {
 public:
  explicit TransitionSnapshot(const GameWindow& window);
  // Made from the frame given instead.
  explicit TransitionSnapshot(const Surface& frame);
  bool Ready() const { return image.colourPixels != nullptr; }
  // Takes the frame's pixels again.
  void Take(const Surface& frame);

  Surface image;
};

// The transition layer (number 2147483647) of a Direct3D routine, filled with the captured old
// picture, for the life of the object. Made with the mask (window-sized, bottom-up, low bytes)
// and the shader mode; shown; the drawing-held flag cleared so that the frame clock presents.
class TransitionLayer {
 public:
  TransitionLayer(GameWindow& window, const std::vector<uint32_t>* mask, int32_t shader_mode);
  ~TransitionLayer();
  TransitionLayer(const TransitionLayer&) = delete;
  TransitionLayer& operator=(const TransitionLayer&) = delete;

  // False when there was no screen copy of the window's size: nothing was made, the new picture
  // is to be shown at once.
  bool Ready() const { return layer_ != nullptr; }
  void TransmittanceSet(double transmittance);
  void PositionSet(double x, double y);

 private:
  GameWindow& window_;
  GraphicLayer* layer_ = nullptr;
};

// The two frames of a routine that draws on the CPU. In Direct3D rendering they are made for the
// call: the old picture from the screen copy into the shown image, then the new one captured into
// the composed frame; the shown image is presented through the window's frame (the whole window
// first, the frame texture being stale) until the object goes.
class TransitionCpuFrames {
 public:
  explicit TransitionCpuFrames(GameWindow& window);
  ~TransitionCpuFrames();
  TransitionCpuFrames(const TransitionCpuFrames&) = delete;
  TransitionCpuFrames& operator=(const TransitionCpuFrames&) = delete;

  // False: no frames to draw in (or no screen copy of the window's size); the new picture is to
  // be shown at once.
  bool Ready() const { return ready_; }

 private:
  GameWindow& window_;
  bool ready_ = false;
  bool presenting_ = false;
};

inline constexpr int32_t kShaderModeNone = 0;
inline constexpr int32_t kShaderModeThreshold = 1;
inline constexpr int32_t kShaderModeSoftThreshold = 2;

// Under the render lock: the layers composed again into the composed frame over the whole
// window when weather particles are on, so that they keep moving during the transition.
void TransitionWeatherRecompose(GameWindow& window);

}  // namespace tarn
