#pragma once

// Mouse cursors made from decoded images. Creating one only keeps the images, so any thread may
// do it; the SDL cursors are made on the UI thread when a cursor is first applied. Cursors live
// until the process ends, so a handle stays valid wherever it was copied.

#include <cstdint>
#include <vector>

namespace tarn {

struct CursorImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotspot_x = 0;
  int32_t hotspot_y = 0;
  // width * height pixels, R, G, B, A bytes, top row first.
  std::vector<uint8_t> rgba;
  // How long this frame shows in an animated cursor.
  uint32_t duration_ms = 0;
};

class Cursor;

// The system arrow.
const Cursor* CursorSystemArrow();
// One still image, or the frames of an animation in showing order. nullptr when a frame is empty
// or its pixel count does not match its size.
const Cursor* CursorCreateFromImages(std::vector<CursorImage> frames);

// UI thread: makes the cursor the one shown over the game window.
void CursorApply(const Cursor* cursor);
// UI thread: advances an animated cursor that was applied; now_ms from TickCountGet.
void CursorAnimate(uint32_t now_ms);
// UI thread: whether the cursor shown has frames to advance.
bool CursorAnimated();

// The frames a cursor was made from (tests and tools).
const std::vector<CursorImage>& CursorImagesGet(const Cursor* cursor);

}  // namespace tarn
