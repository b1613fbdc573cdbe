#include "platform/back_buffer_age.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>

#include <cstring>

#ifndef GLX_BACK_BUFFER_AGE_EXT
#define GLX_BACK_BUFFER_AGE_EXT 0x20F4
#endif

namespace tarn {

namespace {

bool ExtensionListed(const char* list, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* at = list; at != nullptr && (at = std::strstr(at, name)) != nullptr;
       at += length) {
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

// A surface that is no window (a pbuffer, as under the offscreen driver) has one buffer, which
// swapping leaves as it is.
bool EglSurfaceKept(EGLDisplay display, EGLSurface surface) {
  EGLint id = 0, found = 0, types = 0;
  EGLConfig config = nullptr;
  if (!eglQuerySurface(display, surface, EGL_CONFIG_ID, &id)) return false;
  const EGLint by_id[] = {EGL_CONFIG_ID, id, EGL_NONE};
  if (!eglChooseConfig(display, by_id, &config, 1, &found) || found != 1 ||
      !eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types)) {
    return false;
  }
  if ((types & EGL_WINDOW_BIT) == 0) return true;
  EGLint behaviour = 0;
  return eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) &&
         behaviour == EGL_BUFFER_PRESERVED;
}

int EglAge() {
  // What a surface is does not change; only its age does.
  static EGLSurface known = EGL_NO_SURFACE;
  static bool kept = false, aged = false;
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  if (surface == EGL_NO_SURFACE) return 0;
  if (surface != known) {
    known = surface;
    kept = EglSurfaceKept(display, surface);
    aged = ExtensionListed(eglQueryString(display, EGL_EXTENSIONS), "EGL_EXT_buffer_age");
  }
  if (kept) return 1;
  EGLint age = 0;
  return aged && eglQuerySurface(display, surface, EGL_BUFFER_AGE_EXT, &age) ? age : 0;
}

int GlxAge() {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (display == nullptr || drawable == 0) return 0;
  // Asking for an attribute the server lacks is an X error, which ends the program.
  static Display* known = nullptr;
  static bool aged = false;
  if (display != known) {
    known = display;
    aged = ExtensionListed(glXQueryExtensionsString(display, DefaultScreen(display)),
                           "GLX_EXT_buffer_age");
  }
  if (!aged) return 0;
  unsigned int age = 0;
  glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
  return int(age);
}

}  // namespace

int BackBufferAge() {
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) return EglAge();
  if (glXGetCurrentContext() != nullptr) return GlxAge();
  return 0;
}

}  // namespace tarn
