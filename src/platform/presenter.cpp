#include "platform/presenter.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <vector>

#include "platform/ui_internal.h"

namespace tarn {

namespace {

struct Target {
  SDL_Window* sdl = nullptr;
  SDL_GLContext gl = nullptr;
  int32_t game_width = 0, game_height = 0;
};

// Under present_mutex, so the window cannot go away while it is drawn into.
bool TargetFind(WindowHandle window, Target* target) {
  std::lock_guard lock(ui::State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr || found->sdl == nullptr || found->gl == nullptr) return false;
  *target = {found->sdl, found->gl, found->width, found->height};
  return true;
}

void FrameDraw(const FramePixels& frame, const Viewport& viewport, int drawable_height) {
  std::vector<uint8_t> packed;
  const uint8_t* rows = frame.pixels;
  // Upload top row first and tightly packed.
  if (frame.bottom_up || frame.pitch != frame.width * 4) {
    packed.resize(size_t(frame.width) * frame.height * 4);
    for (int32_t y = 0; y < frame.height; ++y) {
      const int32_t source_row = frame.bottom_up ? frame.height - 1 - y : y;
      std::copy_n(frame.pixels + size_t(source_row) * frame.pitch, size_t(frame.width) * 4,
                  packed.data() + size_t(y) * frame.width * 4);
    }
    rows = packed.data();
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               rows);
  glViewport(viewport.x, drawable_height - viewport.y - viewport.height, viewport.width,
             viewport.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 1, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1, 0);
  glTexCoord2f(0, 1);
  glVertex2f(0, 1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
}

}  // namespace

bool WindowFramePresent(WindowHandle window, const FramePixels& frame) {
  std::lock_guard present(ui::State().present_mutex);
  Target target;
  if (!TargetFind(window, &target)) return false;
  if (SDL_GL_MakeCurrent(target.sdl, target.gl) != 0) return false;
  int drawable_width = 0, drawable_height = 0;
  SDL_GL_GetDrawableSize(target.sdl, &drawable_width, &drawable_height);
  glViewport(0, 0, drawable_width, drawable_height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (frame.pixels != nullptr && frame.width > 0 && frame.height > 0 &&
      frame.pitch >= frame.width * 4) {
    FrameDraw(frame,
              ViewportFit(drawable_width, drawable_height, target.game_width, target.game_height),
              drawable_height);
  }
  SDL_GL_SwapWindow(target.sdl);
  SDL_GL_MakeCurrent(target.sdl, nullptr);
  return true;
}

bool WindowSwapIntervalSet(WindowHandle window, int interval) {
  std::lock_guard present(ui::State().present_mutex);
  Target target;
  if (!TargetFind(window, &target)) return false;
  if (SDL_GL_MakeCurrent(target.sdl, target.gl) != 0) return false;
  const bool ok = SDL_GL_SetSwapInterval(interval) == 0;
  SDL_GL_MakeCurrent(target.sdl, nullptr);
  return ok;
}

}  // namespace tarn
