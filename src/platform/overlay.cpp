/*
 * Keeps a private copy of each window's last ImGui draw lists and draws it with fixed-function
 * OpenGL. WindowOverlaySet replaces the copy and sets font pixels aside without touching OpenGL;
 * OverlayDraw later uploads them if needed and draws. One mutex guards the overlays and the font,
 * so setting and drawing may happen on different threads. Losing or deleting the texture only
 * marks it for another upload, since the pixels stay in memory.
 */
#include "platform/overlay.h"

#include "platform/presenter.h"

#include <SDL_opengl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tarn {

namespace {

// CloneOutput allocates through ImGui's allocator, so the lists must be released through it and
// not with plain delete.
struct DrawListFree {
  void operator()(ImDrawList* list) const { IM_DELETE(list); }
};

// Origin and size are in ImGui's display units; together with the drawable size they give the
// scale for drawing.
struct Overlay {
  std::vector<std::unique_ptr<ImDrawList, DrawListFree>> lists;
  ImVec2 origin;
  ImVec2 size;
};

struct OverlayState {
  std::mutex mutex;
  std::map<WindowHandle, Overlay> overlays;
  // The font atlas the overlays' texture coordinates refer to.
  std::vector<uint8_t> font_pixels;
  int font_width = 0, font_height = 0;
  // Kept only to compare addresses and never read through, since the atlas may free its pixels.
  const unsigned char* font_source = nullptr;
  bool font_changed = false;
  // Presenter only.
  GLuint font_texture = 0;
};

// Allocated once and never destroyed, so it stays usable by other threads while the process exits.
OverlayState& State() {
  static OverlayState* state = new OverlayState;
  return *state;
}

// Needs the mutex held and the presenter's context current. It reuses the texture name and
// replaces its image.
void FontUpload(OverlayState& state) {
  if (state.font_texture == 0) glGenTextures(1, &state.font_texture);
  glBindTexture(GL_TEXTURE_2D, state.font_texture);
  // The default minifying filter expects mipmaps, and without them the texture would not be
  // usable.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, state.font_width, state.font_height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, state.font_pixels.data());
  state.font_changed = false;
}

// The arrays point straight into the list's own memory, so the list must live until the draw calls
// return; the mutex held by OverlayDraw ensures that.
void ListDraw(const ImDrawList& list, const Overlay& overlay, int drawable_height, float scale_x,
              float scale_y) {
  const ImDrawVert* vertices = list.VtxBuffer.Data;
  glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), &vertices->pos);
  glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), &vertices->uv);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), &vertices->col);
  const ImDrawIdx* indices = list.IdxBuffer.Data;
  for (const ImDrawCmd& command : list.CmdBuffer) {
    if (command.UserCallback != nullptr) continue;
    // Clip rectangles are in display units: with origin 10 and scale 2, a left edge of 30 becomes
    // pixel 40.
    const float left = (command.ClipRect.x - overlay.origin.x) * scale_x;
    const float top = (command.ClipRect.y - overlay.origin.y) * scale_y;
    const float right = (command.ClipRect.z - overlay.origin.x) * scale_x;
    const float bottom = (command.ClipRect.w - overlay.origin.y) * scale_y;
    // An empty rectangle shows nothing, and a negative size would be a GL error.
    if (right <= left || bottom <= top) continue;
    // Scissor boxes count from the bottom edge: in a drawable 600 high, a box ending 200 below the
    // top starts at y 400.
    glScissor(int(left), int(float(drawable_height) - bottom), int(right - left),
              int(bottom - top));
    glDrawElements(GL_TRIANGLES, GLsizei(command.ElemCount),
                   sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                   indices + command.IdxOffset);
  }
}

}  // namespace

namespace {
// Atomic because it is read without the overlay mutex.
std::atomic<void (*)()> overlay_watch{nullptr};
}  // namespace

void WindowOverlaySet(WindowHandle window, const ImDrawData* draw_data, ImFontAtlas* fonts) {
  OverlayState& state = State();
  Overlay overlay;
  if (draw_data != nullptr) {
    overlay.origin = draw_data->DisplayPos;
    overlay.size = draw_data->DisplaySize;
    // Lists are cloned before the mutex is taken, which keeps the presenter's wait short. ImGui
    // reuses the originals in its next frame.
    for (int i = 0; i < draw_data->CmdListsCount; ++i) {
      overlay.lists.emplace_back(draw_data->CmdLists[i]->CloneOutput());
    }
  }
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // Without an atlas pixels stays null and the stored font is kept, so removing an overlay does
  // not lose it.
  if (fonts != nullptr) fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  std::unique_lock lock(state.mutex);
  if (pixels != nullptr &&
      (pixels != state.font_source || width != state.font_width || height != state.font_height)) {
    state.font_pixels.assign(pixels, pixels + size_t(width) * height * 4);
    state.font_width = width;
    state.font_height = height;
    state.font_source = pixels;
    state.font_changed = true;
  }
  if (overlay.lists.empty()) {
    state.overlays.erase(window);
  } else {
    state.overlays[window] = std::move(overlay);
  }
  // The watch runs unlocked, so it may call functions here that take this mutex, which is not
  // recursive.
  lock.unlock();
  if (auto watch = overlay_watch.load()) watch();
}

void OverlayChangeWatchSet(void (*watch)()) {
  overlay_watch = watch;
}

bool OverlayDraw(WindowHandle window, int drawable_width, int drawable_height) {
  OverlayState& state = State();
  std::lock_guard lock(state.mutex);
  auto found = state.overlays.find(window);
  if (found == state.overlays.end() || state.font_pixels.empty()) return false;
  const Overlay& overlay = found->second;
  // Also keeps the scale divisions below from dividing by zero.
  if (overlay.size.x <= 0 || overlay.size.y <= 0) return false;
  if (state.font_texture == 0 || state.font_changed) FontUpload(state);
  // The overlay covers the whole drawable, whatever the game picture's viewport.
  glViewport(0, 0, drawable_width, drawable_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom and top are swapped so that y grows downwards, as in ImGui.
  glOrtho(overlay.origin.x, overlay.origin.x + overlay.size.x, overlay.origin.y + overlay.size.y,
          overlay.origin.y, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, state.font_texture);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  const float scale_x = float(drawable_width) / overlay.size.x;
  const float scale_y = float(drawable_height) / overlay.size.y;
  // Lists are drawn in their stored order, so later windows cover earlier ones.
  for (const auto& list : overlay.lists) {
    ListDraw(*list, overlay, drawable_height, scale_x, scale_y);
  }
  // Arrays, texturing, scissoring and blending are switched off again, but the viewport and both
  // matrices keep the overlay's values, so the next drawing must set its own.
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  return true;
}

bool WindowOverlayShown(WindowHandle window) {
  OverlayState& state = State();
  std::lock_guard lock(state.mutex);
  return state.overlays.count(window) != 0;
}

void OverlayContextLost() {
  OverlayState& state = State();
  std::lock_guard lock(state.mutex);
  // The name is forgotten without deleting it: in the new context the same number could belong to
  // another texture.
  state.font_texture = 0;
  state.font_changed = true;
}

void OverlayTexturesDelete() {
  OverlayState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.font_texture != 0) glDeleteTextures(1, &state.font_texture);
  state.font_texture = 0;
  state.font_changed = true;
}

}  // namespace tarn
