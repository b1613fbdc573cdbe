/*
 * Keeps every cursor in a registry that only grows, and shows one of them at a time through SDL.
 * Creation checks the images and registers them under a mutex. CursorApply then picks the cursor
 * to show, and CursorAnimate, called with the current time, moves it through its frames. The state
 * of the shown cursor has no lock, because only the UI thread touches it.
 */
#include "platform/cursor.h"

#include <SDL.h>

#include <memory>
#include <mutex>

namespace tarn {

// An empty frame list marks the system arrow, which has no images; SdlCursor must not be called
// for it.
class Cursor {
 public:
  explicit Cursor(std::vector<CursorImage> frames) : frames_(std::move(frames)) {}
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  const std::vector<CursorImage>& frames() const { return frames_; }
  bool IsSystemArrow() const { return frames_.empty(); }

  // UI thread only.
  SDL_Cursor* SdlCursor(size_t frame) {
    if (sdl_cursors_.empty()) sdl_cursors_.resize(frames_.size(), nullptr);
    // Made at the first showing of each frame and then reused. A failed creation leaves nullptr,
    // so the next showing tries again.
    if (sdl_cursors_[frame] == nullptr) sdl_cursors_[frame] = MakeSdlCursor(frames_[frame]);
    return sdl_cursors_[frame];
  }

 private:
  static SDL_Cursor* MakeSdlCursor(const CursorImage& image) {
    // The surface borrows the image's pixels without copying them, and SDL makes the cursor from
    // it, so the surface can be freed straight afterwards.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.rgba.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotspot_x, image.hotspot_y);
    SDL_FreeSurface(surface);
    return cursor;
  }

  std::vector<CursorImage> frames_;
  std::vector<SDL_Cursor*> sdl_cursors_;
};

namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Held by pointer, so that growth of the vector moves the pointers and never the cursors the
// handles refer to.
std::vector<std::unique_ptr<Cursor>>& Registry() {
  static std::vector<std::unique_ptr<Cursor>> cursors;
  return cursors;
}

const Cursor* Register(std::vector<CursorImage> frames) {
  std::lock_guard lock(RegistryMutex());
  Registry().push_back(std::make_unique<Cursor>(std::move(frames)));
  return Registry().back().get();
}

bool ImageValid(const CursorImage& image) {
  // The signs are tested first, since a negative size would turn huge as size_t. A 2 x 3 image
  // needs 24 bytes.
  return image.width > 0 && image.height > 0 &&
         image.rgba.size() == size_t(image.width) * size_t(image.height) * 4;
}

// The applied cursor and its animation, UI thread only.
struct Shown {
  Cursor* cursor = nullptr;
  size_t frame = 0;
  uint32_t frame_start_ms = 0;
  // False until the first CursorAnimate supplies a time, because CursorApply is given none.
  bool started = false;
};
Shown shown;

void ShowFrame(Cursor* cursor, size_t frame) {
  SDL_Cursor* sdl_cursor =
      cursor->IsSystemArrow() ? SDL_GetDefaultCursor() : cursor->SdlCursor(frame);
  // Without an SDL cursor the previous one stays on screen.
  if (sdl_cursor != nullptr) SDL_SetCursor(sdl_cursor);
}

}  // namespace

const Cursor* CursorSystemArrow() {
  static const Cursor* arrow = Register({});
  return arrow;
}

const Cursor* CursorCreateFromImages(std::vector<CursorImage> frames) {
  if (frames.empty()) return nullptr;
  for (const CursorImage& image : frames) {
    if (!ImageValid(image)) return nullptr;
  }
  return Register(std::move(frames));
}

void CursorApply(const Cursor* cursor) {
  if (cursor == nullptr) return;
  // Handles come only from this file, which keeps them mutable.
  auto* mutable_cursor = const_cast<Cursor*>(cursor);
  // Applying the shown cursor again must not restart its animation.
  if (shown.cursor == mutable_cursor) return;
  shown = Shown{mutable_cursor, 0, 0, false};
  ShowFrame(mutable_cursor, 0);
}

bool CursorAnimated() {
  return shown.cursor != nullptr && shown.cursor->frames().size() >= 2;
}

void CursorAnimate(uint32_t now_ms) {
  if (!CursorAnimated()) return;
  if (!shown.started) {
    shown.started = true;
    shown.frame_start_ms = now_ms;
    return;
  }
  const auto& frames = shown.cursor->frames();
  uint64_t cycle_ms = 0;
  for (const CursorImage& image : frames) cycle_ms += image.duration_ms;
  size_t frame = shown.frame;
  // With no durations at all, each call steps one frame; the loop below would never end.
  if (cycle_ms == 0) {
    frame = (frame + 1) % frames.size();
  } else {
    // Unsigned subtraction stays right when the millisecond count wraps. With frames of 100 and
    // 200 ms, frame 0 begun at 1000 and now_ms 1750, elapsed 750 becomes 150 and the start 1600;
    // the loop then takes off 100 and stops 50 ms into frame 1, begun at 1700.
    uint32_t elapsed = now_ms - shown.frame_start_ms;
    // A long pause keeps the phase without walking every missed cycle.
    if (elapsed >= cycle_ms) {
      elapsed = uint32_t(elapsed % cycle_ms);
      shown.frame_start_ms = now_ms - elapsed;
    }
    while (elapsed >= frames[frame].duration_ms) {
      elapsed -= frames[frame].duration_ms;
      shown.frame_start_ms += frames[frame].duration_ms;
      frame = (frame + 1) % frames.size();
    }
  }
  if (frame != shown.frame) {
    shown.frame = frame;
    ShowFrame(shown.cursor, frame);
  }
}

const std::vector<CursorImage>& CursorImagesGet(const Cursor* cursor) {
  return cursor->frames();
}

}  // namespace tarn
