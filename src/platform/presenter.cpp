/*
 * Draws into SDL windows through OpenGL along two paths: a finished picture kept in one texture,
 * redrawn in part where the back buffer's age allows, and scenes of textured quads gathered into
 * batches. Both enter a window's context, which takes present_mutex, and end in the same overlay,
 * read-back and swap. A scene or off-screen target keeps the context entered from its begin to its
 * present or end, so other threads wait meanwhile. Shared state sits in one Presenter; a
 * generation number, raised for each newly met context, tells which GL names still exist.
 */
#include "platform/presenter.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/back_buffer_age.h"
#include "platform/overlay.h"
#include "platform/present_history.h"
#include "platform/ui_internal.h"

namespace tarn {

// The GL name is made by PresenterTextureReady once a context is current, so a texture can be
// created and freed without one. A name counts as valid while its generation equals the
// presenter's.
struct PresenterTexture {
  GLuint name = 0;
  uint64_t generation = 0;  // of the context the name belongs to
  int32_t width = 0;
  int32_t height = 0;
};

namespace {

// The GL 2.x and framebuffer entry points, looked up through SDL.
struct GlFunctions {
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
};

// Needs a current context on platforms that look entry points up per context, which is why
// ContextAdopt calls the loader after the context was made current.
template <typename F>
bool Load(F& function, const char* name) {
  function = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
  return function != nullptr;
}

// Stops at the first name not found, so the pointers after it are not looked up. Shaders and
// off-screen targets need the whole set; BlendApply tests its one pointer by itself and works
// without the rest.
bool GlFunctionsLoad(GlFunctions& f) {
  return Load(f.CreateShader, "glCreateShader") && Load(f.ShaderSource, "glShaderSource") &&
         Load(f.CompileShader, "glCompileShader") && Load(f.GetShaderiv, "glGetShaderiv") &&
         Load(f.DeleteShader, "glDeleteShader") && Load(f.CreateProgram, "glCreateProgram") &&
         Load(f.AttachShader, "glAttachShader") && Load(f.LinkProgram, "glLinkProgram") &&
         Load(f.GetProgramiv, "glGetProgramiv") && Load(f.DeleteProgram, "glDeleteProgram") &&
         Load(f.UseProgram, "glUseProgram") && Load(f.BlendEquation, "glBlendEquation") &&
         Load(f.GetUniformLocation, "glGetUniformLocation") && Load(f.Uniform1i, "glUniform1i") &&
         Load(f.GenFramebuffers, "glGenFramebuffers") &&
         Load(f.BindFramebuffer, "glBindFramebuffer") &&
         Load(f.DeleteFramebuffers, "glDeleteFramebuffers") &&
         Load(f.GenRenderbuffers, "glGenRenderbuffers") &&
         Load(f.BindRenderbuffer, "glBindRenderbuffer") &&
         Load(f.RenderbufferStorage, "glRenderbufferStorage") &&
         Load(f.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
         Load(f.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
         Load(f.CheckFramebufferStatus, "glCheckFramebufferStatus");
}

// ftransform uses the fixed-function matrices, so the camera and world matrices set with
// glLoadMatrixf place a quad identically with and without a program.
constexpr const char* kVertexShader =
    "#version 120\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  gl_FrontColor = gl_Color;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n";

// The five pixel shaders. Thresholds compare whole bytes, as the byte arithmetic of the
// software transitions does, so equal alphas never round apart.
constexpr const char* kFragmentHead =
    "#version 120\n"
    "uniform sampler2D tile;\n"
    "float Byte(float v) { return floor(v * 255.0 + 0.5); }\n"
    "const vec3 kLuma = vec3(0.299, 0.587, 0.114);\n"
    "void main() {\n"
    "  vec4 t = texture2D(tile, gl_TexCoord[0].st);\n"
    "  vec4 v = gl_Color;\n";
// Each body goes between kFragmentHead, which opens main, and the closing brace ShaderCompile
// adds; entry i becomes programs[i + 1]. The last two are driven by the vertex alpha. The hard one
// keeps texels whose alpha is at most that value: 128 against 128 is opaque, 129 is transparent.
// The soft one has a ramp: vertex alpha 100 and texel alpha 150 give (200 - 150) / 255, about 0.2,
// while vertex alpha 0 hides the texel and 255 shows it fully.
constexpr std::array<const char*, 5> kFragmentBodies = {
    "  gl_FragColor = vec4(vec3(dot(t.rgb, kLuma)), t.a);\n",
    "  gl_FragColor = vec4(dot(t.rgb, kLuma) * vec3(0.941, 0.784, 0.569), t.a);\n",
    "  gl_FragColor = vec4(vec3(1.0) - t.rgb, t.a);\n",
    "  gl_FragColor = vec4(t.rgb, Byte(t.a) > Byte(v.a) ? 0.0 : 1.0);\n",
    "  gl_FragColor = vec4(t.rgb, clamp((2.0 * Byte(v.a) - Byte(t.a)) / 255.0, 0.0, 1.0));\n",
};

struct Target {
  SDL_Window* sdl = nullptr;
  SDL_GLContext gl = nullptr;
  int32_t game_width = 0, game_height = 0;
};

// Under present_mutex, so the window cannot go away while it is drawn into.
bool TargetFind(WindowHandle window, Target* target) {
  // Taken while present_mutex is held, so the lock order is present_mutex first, then the state
  // mutex. The values are copied out so the state mutex is free again during drawing.
  std::lock_guard lock(ui::State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr || found->sdl == nullptr || found->gl == nullptr) return false;
  *target = {found->sdl, found->gl, found->width, found->height};
  return true;
}

// Where the last composed frame went; back buffers drawn for another are of no use.
struct FrameLayout {
  SDL_Window* sdl = nullptr;
  int drawable_width = 0, drawable_height = 0;
  int32_t viewport_x = 0, viewport_y = 0, viewport_width = 0, viewport_height = 0;
  int32_t width = 0, height = 0;
  bool bottom_up = false;
  bool operator==(const FrameLayout&) const = default;
};

// The members up to last_frame are atomics or have their own mutex, because textures are freed and
// figures are read without entering a context. A new member that drawing code touches belongs in
// the lower group.
struct Presenter {
  // Texture names freed by their owners, waiting for the next present.
  std::mutex delete_mutex;
  // Pairs of generation and texture name; the generation lets DeletesRun skip names whose context
  // is gone.
  std::vector<std::pair<uint64_t, GLuint>> deletes;
  std::atomic<uint64_t> generation{0};
  std::atomic<bool> shaders_refused{false};
  std::atomic<uint64_t> presents{0};
  std::atomic<uint64_t> draw_calls{0};
  // While set, each present copies its pixels back into last_frame.
  std::atomic<bool> read_back{false};
  std::atomic<bool> finish{false};
  std::mutex frame_mutex;
  PresentedFrame last_frame;

  // Everything below only under present_mutex.
  int depth = 0;
  Target current;
  WindowHandle current_window = kNoWindow;
  SDL_GLContext context = nullptr;  // the context the generation counts
  GlFunctions gl;
  bool functions = false;
  std::array<GLuint, 6> programs{};  // indexed by PixelShader; 0: fixed function
  bool device = false;
  GLuint frame_texture = 0;
  int32_t frame_width = 0, frame_height = 0;
  // Compared with the next frame's layout; a difference clears the history, since the old buffers
  // then show the picture elsewhere or from another window.
  FrameLayout frame_layout;
  PresentHistory history;
  // In viewport pixels counted from the viewport's top left corner. FrameDraw sets it; scenes
  // leave it as it was.
  FrameRect redrawn;
  Viewport viewport;
  int drawable_width = 0, drawable_height = 0;
  GLuint target_framebuffer = 0, target_colour = 0;
  int32_t target_width = 0, target_height = 0;
  bool in_target = false;
  std::vector<QuadVertex> batch;
  // Applies to everything in batch. It holds the texture by plain pointer, so that texture must
  // live until the batch is flushed.
  QuadBatchState batch_state;
  float anisotropy = 1.0f;
};

Presenter& P() {
  static Presenter* presenter = new Presenter;  // textures may be freed during exit
  return *presenter;
}

void DeletesRun() {
  Presenter& p = P();
  std::vector<std::pair<uint64_t, GLuint>> deletes;
  {
    // The list is swapped out under the lock and worked through after it, so a thread freeing a
    // texture does not wait for GL calls.
    std::lock_guard lock(p.delete_mutex);
    deletes.swap(p.deletes);
  }
  const uint64_t generation = p.generation;
  for (const auto& [owner, name] : deletes) {
    // A name of an earlier context went with it; here it may name something else.
    if (owner == generation) glDeleteTextures(1, &name);
  }
}

// A new context: nothing made in the old one exists here.
void ContextAdopt(SDL_GLContext context) {
  Presenter& p = P();
  p.context = context;
  // Raising the generation makes the names in all existing textures stale at once, without a list
  // of them. The names below are set to 0 rather than deleted, because in the new context the same
  // numbers could belong to other objects.
  ++p.generation;
  // Until PresenterDeviceCreate runs again, quads are drawn with the fixed stages.
  p.programs.fill(0);
  p.device = false;
  p.frame_texture = 0;
  p.frame_width = p.frame_height = 0;
  p.history.Clear();
  p.target_framebuffer = p.target_colour = 0;
  p.target_width = p.target_height = 0;
  p.functions = GlFunctionsLoad(p.gl);
  OverlayContextLost();
}

// Makes the window's context current on this thread; nests. Holds present_mutex until the
// matching leave.
bool ContextEnter(WindowHandle window) {
  Presenter& p = P();
  // A nested enter locks again on the same thread, so present_mutex has to be recursive. Each
  // successful enter needs one ContextLeave; the failing paths unlock before they return, so a
  // caller that got false must not leave.
  ui::State().present_mutex.lock();
  if (p.depth > 0) {
    // Nesting works for the same window alone. Switching to another window here would pull the
    // context away from the scene or target still open on the first.
    if (p.current_window == window) {
      ++p.depth;
      return true;
    }
    ui::State().present_mutex.unlock();
    return false;
  }
  Target target;
  if (!TargetFind(window, &target) || SDL_GL_MakeCurrent(target.sdl, target.gl) != 0) {
    ui::State().present_mutex.unlock();
    return false;
  }
  p.depth = 1;
  p.current = target;
  p.current_window = window;
  // The new context is adopted before the deletes run, so that names queued under the old context
  // are already recognised as stale and not deleted here.
  if (p.context != target.gl) ContextAdopt(target.gl);
  DeletesRun();
  return true;
}

void ContextLeave() {
  Presenter& p = P();
  if (--p.depth == 0) {
    // Released on the outermost leave, because a context can be current on one thread at a time
    // and the next present may come from another.
    SDL_GL_MakeCurrent(p.current.sdl, nullptr);
    p.current_window = kNoWindow;
  }
  ui::State().present_mutex.unlock();
}

void ViewportMeasure() {
  Presenter& p = P();
  // Measured anew for each frame or scene, since the drawable may have been resized in between.
  // Needs the context entered, as it reads current.
  SDL_GL_GetDrawableSize(p.current.sdl, &p.drawable_width, &p.drawable_height);
  p.viewport =
      ViewportFit(p.drawable_width, p.drawable_height, p.current.game_width, p.current.game_height);
}

// After ViewportMeasure. Without `clear` the drawable keeps what it holds.
void ViewportSet(bool clear) {
  Presenter& p = P();
  if (clear) {
    // Clears the whole drawable, so the bars around a picture of another shape turn black as well.
    glViewport(0, 0, p.drawable_width, p.drawable_height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The presenter's viewport counts y from the top, GL from the bottom. With a drawable 1080 high
  // and a viewport at y 100, 900 high, GL's y is 1080 - 100 - 900 = 80.
  glViewport(p.viewport.x, p.drawable_height - p.viewport.y - p.viewport.height, p.viewport.width,
             p.viewport.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
}

void ReadBack() {
  Presenter& p = P();
  if (!p.read_back) return;
  const Viewport& v = p.viewport;
  // Covers the viewport without the bars around it, and includes the overlay, since SwapAndCount
  // draws that first.
  std::vector<uint32_t> rows(size_t(v.width) * v.height);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(v.x, p.drawable_height - v.y - v.height, v.width, v.height, GL_BGRA,
               GL_UNSIGNED_BYTE, rows.data());
  PresentedFrame frame;
  frame.width = v.width;
  frame.height = v.height;
  frame.pixels.resize(rows.size());
  // glReadPixels delivers the bottom row first; the copy turns the rows over so the frame starts
  // at the top.
  for (int32_t y = 0; y < v.height; ++y) {
    std::copy_n(rows.data() + size_t(v.height - 1 - y) * v.width, v.width,
                frame.pixels.data() + size_t(y) * v.width);
  }
  // The present is counted after the swap, so this one's number is one more than the count so far.
  frame.serial = p.presents + 1;
  std::lock_guard lock(p.frame_mutex);
  p.last_frame = std::move(frame);
}

// Whether an overlay was drawn over the picture.
bool SwapAndCount() {
  Presenter& p = P();
  // The order matters: the overlay goes over the finished picture, and the read-back must come
  // before the swap, after which the back buffer's contents are no longer this frame.
  const bool overlaid = OverlayDraw(p.current_window, p.drawable_width, p.drawable_height);
  ReadBack();
  if (p.finish) glFinish();
  SDL_GL_SwapWindow(p.current.sdl);
  ++p.presents;
  return overlaid;
}

void Ortho(float width, float height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Maps 0,0 to the top left corner and y downwards, as the pictures are laid out.
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// --- The composed frame ---

bool FrameTextureReady(const FramePixels& frame) {
  Presenter& p = P();
  // True means the texture still holds the previous picture, so uploading the changed part
  // completes it. False means fresh storage with undefined contents, and the caller must upload
  // the whole frame.
  if (p.frame_texture != 0 && p.frame_width == frame.width && p.frame_height == frame.height) {
    return true;
  }
  if (p.frame_texture == 0) glGenTextures(1, &p.frame_texture);
  glBindTexture(GL_TEXTURE_2D, p.frame_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               nullptr);
  p.frame_width = frame.width;
  p.frame_height = frame.height;
  return false;
}

FrameRect FrameClip(const FramePixels& frame, FrameRect rect) {
  // Each far edge is clamped against the near edge already clamped, so a rectangle outside the
  // picture or turned inside out becomes empty instead of negative. In a picture 640 wide, 700 to
  // 720 becomes 640 to 640, and 50 to 20 becomes 50 to 50.
  rect.left = std::clamp(rect.left, 0, frame.width);
  rect.right = std::clamp(rect.right, rect.left, frame.width);
  rect.top = std::clamp(rect.top, 0, frame.height);
  rect.bottom = std::clamp(rect.bottom, rect.top, frame.height);
  return rect;
}

FrameLayout FrameLayoutOf(const FramePixels& frame) {
  const Presenter& p = P();
  const Viewport& v = p.viewport;
  return {.sdl = p.current.sdl,
          .drawable_width = p.drawable_width,
          .drawable_height = p.drawable_height,
          .viewport_x = v.x,
          .viewport_y = v.y,
          .viewport_width = v.width,
          .viewport_height = v.height,
          .width = frame.width,
          .height = frame.height,
          .bottom_up = frame.bottom_up};
}

// The texture keeps the rows in the order they are stored, so a bottom-up picture is drawn
// with its texture upside down rather than repacked.
void FrameUpload(const FramePixels& frame, const FrameRect& rect) {
  if (rect.right == rect.left || rect.bottom == rect.top) return;
  // The rectangle counts from the top of the picture, the stored rows of a bottom-up frame from
  // its bottom. With height 480, rows 10 to 30 of the picture are stored from row 480 - 30 = 450,
  // for 20 rows.
  const int32_t first_row = frame.bottom_up ? frame.height - rect.bottom : rect.top;
  const int32_t rows = rect.bottom - rect.top;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL wants the row length in pixels and the pitch is in bytes: 2560 becomes 640. It is set back
  // to 0 below because it stays in the context and would skew later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.pitch / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, rect.left, first_row, rect.right - rect.left, rows, GL_BGRA,
                  GL_UNSIGNED_BYTE,
                  frame.pixels + size_t(first_row) * frame.pitch + size_t(rect.left) * 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// The viewport pixels showing `region`, with a picture pixel around it that the linear filter
// of a scaled picture mixes in.
FrameRect ViewportPixels(const FramePixels& frame, const FrameRect& region) {
  const Viewport& v = P().viewport;
  // Near edges round down and far edges round up, so partly covered pixels are included. For a
  // picture 640 wide shown 960 wide, region 10 to 20 widens to 9 to 21; 13.5 becomes 13 and 31.5
  // becomes 32. The 64-bit product keeps large sizes from overflowing.
  const auto down = [](int32_t at, int32_t to, int32_t from) {
    return int32_t(int64_t(std::max(at, 0)) * to / from);
  };
  const auto up = [](int32_t at, int32_t limit, int32_t to, int32_t from) {
    return int32_t((int64_t(std::min(at, limit)) * to + from - 1) / from);
  };
  return {down(region.left - 1, v.width, frame.width), down(region.top - 1, v.height, frame.height),
          up(region.right + 1, frame.width, v.width, frame.width),
          up(region.bottom + 1, frame.height, v.height, frame.height)};
}

// Draws `region` of the picture (nothing: all of it) from the texture, after uploading
// `changed` of it.
void FrameDraw(const FramePixels& frame, const FrameRect& changed,
               const std::optional<FrameRect>& region) {
  Presenter& p = P();
  glBindTexture(GL_TEXTURE_2D, p.frame_texture);
  FrameUpload(frame, changed);
  const Viewport& v = p.viewport;
  p.redrawn = region ? ViewportPixels(frame, *region) : FrameRect{0, 0, v.width, v.height};
  if (region) {
    // The full quad is still drawn and the scissor cuts it, so texture coordinates and filtering
    // match a full redraw exactly at the region's edges. The scissor box, like the viewport,
    // counts y from the bottom.
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.x + p.redrawn.left, p.drawable_height - v.y - p.redrawn.bottom,
              p.redrawn.right - p.redrawn.left, p.redrawn.bottom - p.redrawn.top);
  }
  // A unit square fills the viewport, whatever the picture's size.
  Ortho(1, 1);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // Texture coordinate of the picture's top edge: 0 when the top row is stored first, 1 when it is
  // stored last.
  const float top = frame.bottom_up ? 1.0f : 0.0f;
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0, top);
  glVertex2f(0, 0);
  glTexCoord2f(1, top);
  glVertex2f(1, 0);
  glTexCoord2f(0, 1 - top);
  glVertex2f(0, 1);
  glTexCoord2f(1, 1 - top);
  glVertex2f(1, 1);
  glEnd();
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  ++p.draw_calls;
}

// --- Batches ---

bool SameState(const QuadBatchState& a, const QuadBatchState& b) {
  // The matrices are compared bit by bit. Equal values with different bits, such as 0 and -0, cost
  // one more draw call and change nothing in the picture.
  return a.texture == b.texture && a.shader == b.shader && a.filter == b.filter &&
         a.blend == b.blend && std::memcmp(a.world, b.world, sizeof a.world) == 0;
}

void FilterApply(TextureFilter filter) {
  // Filter settings belong to the bound texture object, so they are applied for each batch. No
  // mipmap levels are uploaded, hence the plain filters for shrinking; GL's default there expects
  // mipmaps and would leave the texture incomplete.
  const GLint mode = filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (P().anisotropy > 1.0f) {
    // Set back to 1 for the other filters, because the value of an earlier anisotropic batch would
    // otherwise stay with the texture.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    filter == TextureFilter::Anisotropic ? P().anisotropy : 1.0f);
  }
}

void BlendApply(BlendMode blend) {
  const GlFunctions& gl = P().gl;
  if (gl.BlendEquation != nullptr) {
    gl.BlendEquation(blend == BlendMode::ReverseSubtract ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
  }
  // The source is scaled by its alpha in each mode. With source 200 at alpha 0.5 over 150, Alpha
  // gives 100 + 75 = 175, ReverseSubtract gives 150 - 100 = 50, and other modes add to 250.
  glBlendFunc(GL_SRC_ALPHA, blend == BlendMode::Alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
}

void BatchFlush() {
  Presenter& p = P();
  if (p.batch.empty()) return;
  const QuadBatchState& state = p.batch_state;
  PresenterTexture* texture = state.texture;
  // Quads without a texture, or whose texture has no name in this context, are dropped: the batch
  // is still emptied below, but no draw call is counted.
  if (texture != nullptr && texture->name != 0 && texture->generation == p.generation) {
    glBindTexture(GL_TEXTURE_2D, texture->name);
    FilterApply(state.filter);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    BlendApply(state.blend);
    // Without a shader: the texture's colour, its alpha times the diffuse alpha.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Program 0 means the fixed stages, either because the batch asks for no shader or because its
    // shader did not build.
    const GLuint program = p.programs[size_t(state.shader)];
    if (program != 0) p.gl.UseProgram(program);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(state.world);
    const QuadVertex* v = p.batch.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The pointers lead straight into the batch's memory, which must stay unchanged until
    // glDrawArrays returns. GL_QUADS takes the vertices in fours.
    glVertexPointer(3, GL_FLOAT, sizeof(QuadVertex), &v->x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(QuadVertex), &v->r);
    glTexCoordPointer(2, GL_FLOAT, sizeof(QuadVertex), &v->u);
    glDrawArrays(GL_QUADS, 0, GLsizei(p.batch.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (program != 0) p.gl.UseProgram(0);
    // Leaves the blend equation at add, so whatever draws next, the overlay included, does not
    // inherit a subtracting batch.
    BlendApply(BlendMode::Alpha);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++p.draw_calls;
  }
  p.batch.clear();
}

// --- The device ---

GLuint ShaderCompile(const GlFunctions& f, GLenum kind, const char* head, const char* body) {
  const GLuint shader = f.CreateShader(kind);
  const char* parts[] = {head, body, "}\n"};
  // Without a body the head is a complete shader and is passed alone; this is how the vertex
  // shader is compiled.
  f.ShaderSource(shader, body == nullptr ? 1 : 3, parts, nullptr);
  f.CompileShader(shader);
  GLint ok = 0;
  f.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    f.DeleteShader(shader);
    return 0;
  }
  return shader;
}

// A shader that does not build keeps slot 0: its layers are drawn with the fixed stages.
GLuint ProgramBuild(const GlFunctions& f, GLuint vertex, const char* body) {
  const GLuint fragment = ShaderCompile(f, GL_FRAGMENT_SHADER, kFragmentHead, body);
  if (fragment == 0) return 0;
  const GLuint program = f.CreateProgram();
  f.AttachShader(program, vertex);
  f.AttachShader(program, fragment);
  f.LinkProgram(program);
  // The linked program no longer needs the fragment shader; GL frees it once the program lets go.
  // The vertex shader is shared by all programs and deleted by the caller.
  f.DeleteShader(fragment);
  GLint ok = 0;
  f.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    f.DeleteProgram(program);
    return 0;
  }
  // A uniform is set on the program in use, so it is bound for a moment to point the sampler at
  // texture unit 0.
  f.UseProgram(program);
  f.Uniform1i(f.GetUniformLocation(program, "tile"), 0);
  f.UseProgram(0);
  return program;
}

bool VersionAtLeast(const char* text, int major, int minor) {
  int got_major = 0, got_minor = 0;
  // Reads the leading numbers and ignores the rest of the text. The minor part is compared as a
  // whole number, so GLSL "1.20" is 1 and 20. Null, or text that does not start with a number,
  // counts as too old.
  if (text == nullptr || std::sscanf(text, "%d.%d", &got_major, &got_minor) != 2) return false;
  return got_major > major || (got_major == major && got_minor >= minor);
}

void ProgramsDelete() {
  Presenter& p = P();
  for (GLuint& program : p.programs) {
    // The function pointer is called for non-zero names alone, and those exist only after all
    // entry points were loaded, so this also works where loading failed.
    if (program != 0) p.gl.DeleteProgram(program);
    program = 0;
  }
}

void TargetDelete() {
  Presenter& p = P();
  if (p.target_framebuffer != 0) p.gl.DeleteFramebuffers(1, &p.target_framebuffer);
  if (p.target_colour != 0) p.gl.DeleteRenderbuffers(1, &p.target_colour);
  p.target_framebuffer = p.target_colour = 0;
  p.target_width = p.target_height = 0;
}

}  // namespace

// --- Frames ---

bool WindowFramePresent(WindowHandle window, const FramePixels& frame, const FrameRect* dirty) {
  if (!ContextEnter(window)) return false;
  Presenter& p = P();
  ViewportMeasure();
  // A frame that cannot be shown still clears the window to black, swaps and counts as a present.
  const bool shown = frame.pixels != nullptr && frame.width > 0 && frame.height > 0 &&
                     frame.pitch >= frame.width * 4;
  FrameRect changed{0, 0, frame.width, frame.height};
  bool known = false;
  std::optional<FrameRect> region;
  if (shown) {
    // FrameTextureReady stands first so that it runs even without a dirty rectangle. If the
    // texture was just made, the dirty rectangle is ignored and the whole frame is uploaded.
    known = FrameTextureReady(frame) && dirty != nullptr;
    if (known) changed = FrameClip(frame, *dirty);
    const FrameLayout layout = FrameLayoutOf(frame);
    if (!(layout == p.frame_layout)) p.history.Clear();
    p.frame_layout = layout;
    // The texture already holds earlier changes, so the upload covers this change alone, while the
    // drawing also covers what the back buffer missed. With a buffer two presents old, that is
    // this change joined with the one before.
    region = p.history.Region(BackBufferAge(), known ? &changed : nullptr);
  }
  ViewportSet(!region);
  if (shown) FrameDraw(frame, changed, region);
  const bool overlaid = SwapAndCount();
  // Recorded after the swap, because only then is it known whether an overlay covered the picture;
  // a covered buffer cannot serve as the base of a partial redraw.
  p.history.Record(known ? &changed : nullptr, shown && !overlaid);
  ContextLeave();
  return true;
}

bool WindowSwapIntervalSet(WindowHandle window, int interval) {
  if (!ContextEnter(window)) return false;
  // The interval belongs to the current context, hence the enter. False also when the driver
  // refuses the value.
  const bool ok = SDL_GL_SetSwapInterval(interval) == 0;
  ContextLeave();
  return ok;
}

// --- The device ---

PresenterDeviceResult PresenterDeviceCreate(WindowHandle window) {
  if (!ContextEnter(window)) return PresenterDeviceResult::NoContext;
  Presenter& p = P();
  // Drops the programs of an earlier call, so the device can be created again without leaking
  // them.
  ProgramsDelete();
  p.device = false;
  const bool capable =
      !p.shaders_refused && p.functions &&
      VersionAtLeast(reinterpret_cast<const char*>(glGetString(GL_VERSION)), 2, 1) &&
      VersionAtLeast(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)), 1,
                     20);
  if (capable) {
    const GLuint vertex = ShaderCompile(p.gl, GL_VERTEX_SHADER, kVertexShader, nullptr);
    if (vertex != 0) {
      for (size_t i = 0; i < kFragmentBodies.size(); ++i) {
        // A failed build stores 0 and the device still counts as created; Created says that the
        // versions suffice, not that each shader was built.
        p.programs[i + 1] = ProgramBuild(p.gl, vertex, kFragmentBodies[i]);
      }
      p.gl.DeleteShader(vertex);
    }
    p.anisotropy = 1.0f;
    if (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic")) {
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &p.anisotropy);
    }
    p.device = true;
  }
  ContextLeave();
  return capable ? PresenterDeviceResult::Created : PresenterDeviceResult::NoShaders;
}

void PresenterDeviceRelease(WindowHandle window) {
  if (!ContextEnter(window)) return;
  // The frame texture stays, so composed frames go on being presented without the device.
  ProgramsDelete();
  TargetDelete();
  P().device = false;
  ContextLeave();
}

void PresenterRelease(WindowHandle window) {
  if (!ContextEnter(window)) return;
  Presenter& p = P();
  ProgramsDelete();
  TargetDelete();
  p.device = false;
  if (p.frame_texture != 0) glDeleteTextures(1, &p.frame_texture);
  p.frame_texture = 0;
  p.frame_width = p.frame_height = 0;
  OverlayTexturesDelete();
  // Waits until GL has carried out the deletions before the context is given up. A later frame
  // finds no texture and uploads everything again.
  glFinish();
  ContextLeave();
}

void PresenterShadersRefuse(bool refuse) {
  // Looked at by the next PresenterDeviceCreate; programs already built stay in use.
  P().shaders_refused = refuse;
}

// --- Textures ---

void PresenterTextureFree::operator()(PresenterTexture* texture) const {
  if (texture == nullptr) return;
  if (texture->name != 0) {
    Presenter& p = P();
    // The freeing thread may have no context current, so the name is queued and the next outermost
    // ContextEnter deletes it.
    std::lock_guard lock(p.delete_mutex);
    p.deletes.emplace_back(texture->generation, texture->name);
  }
  delete texture;
}

PresenterTextureOwner PresenterTextureMake(int32_t width, int32_t height) {
  PresenterTextureOwner texture(new PresenterTexture);
  texture->width = width;
  texture->height = height;
  return texture;
}

bool PresenterTextureReady(PresenterTexture& texture) {
  Presenter& p = P();
  if (p.depth == 0) return false;
  // True means the texels uploaded earlier are still there. After making new storage the function
  // returns false, since its texels are undefined until uploaded; the next call then returns true.
  // False also comes back outside a context or for a size that does not fit.
  if (texture.name != 0 && texture.generation == p.generation) return true;
  if (texture.width <= 0 || texture.height <= 0 || texture.width > PresenterTextureMaxSide() ||
      texture.height > PresenterTextureMaxSide()) {
    return false;
  }
  // Must come before the name changes: quads already waiting on this texture are then judged by
  // its old name and dropped, not drawn from the empty storage.
  BatchFlush();
  glGenTextures(1, &texture.name);
  texture.generation = p.generation;
  glBindTexture(GL_TEXTURE_2D, texture.name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.width, texture.height, 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return false;
}

bool PresenterTextureUpload(PresenterTexture& texture, int32_t x, int32_t y, int32_t width,
                            int32_t height, const uint32_t* texels, int32_t row_pixels) {
  Presenter& p = P();
  if (p.depth == 0 || texture.name == 0 || texture.generation != p.generation) return false;
  // The pending quads may show the texels about to change.
  BatchFlush();
  glBindTexture(GL_TEXTURE_2D, texture.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The width of a full source row in pixels, which lets a part of a larger image be uploaded in
  // place.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, row_pixels);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, texels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

namespace {

// 0 or less means no limit beyond the driver's.
std::atomic<int32_t> texture_side_limit{0};

}  // namespace

int32_t PresenterTextureMaxSide() {
  // Asked once and kept for the rest of the run, so the first call needs a current context. If GL
  // gives no value, 2048 is used. A limit can lower the result but not raise it: 16384 with a
  // limit of 1024 gives 1024.
  static const int32_t side = [] {
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    return value > 0 ? int32_t(value) : 2048;
  }();
  const int32_t limit = texture_side_limit.load();
  return limit > 0 ? std::min(side, limit) : side;
}

void PresenterTextureMaxSideLimit(int32_t side) {
  texture_side_limit = side;
}

// --- Scenes ---

bool PresenterSceneBegin(WindowHandle window) {
  // The enter is not matched here: on success the context and present_mutex stay held until
  // PresenterScenePresent, which must therefore be called on the same thread.
  if (!ContextEnter(window)) return false;
  ViewportMeasure();
  ViewportSet(true);
  P().batch.clear();
  return true;
}

void PresenterCameraSet(const float view_projection[16]) {
  if (P().depth == 0) return;
  // Waiting quads belong to the old camera and must be drawn before the projection changes.
  BatchFlush();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(view_projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void PresenterQuadsDraw(const QuadBatchState& state, const QuadVertex* vertices, size_t count) {
  Presenter& p = P();
  if (p.depth == 0 || count == 0) return;
  // Neighbouring calls with equal state share one draw call: two calls of four vertices become one
  // draw of eight. Drawing order is kept, since a change of state flushes first. The vertices are
  // copied, so the caller may reuse its array at once.
  if (!p.batch.empty() && !SameState(state, p.batch_state)) BatchFlush();
  p.batch_state = state;
  p.batch.insert(p.batch.end(), vertices, vertices + count);
}

bool PresenterScenePresent(WindowHandle window) {
  Presenter& p = P();
  if (p.depth == 0 || p.current_window != window) return false;
  BatchFlush();
  SwapAndCount();
  // The back buffers now hold a scene, so the next composed frame is drawn whole. That frame's own
  // change is recorded as unknown too, so with double buffering the second one is whole as well
  // and the third can be partial.
  p.history.Record(nullptr, false);
  ContextLeave();
  return true;
}

bool PresenterTargetBegin(WindowHandle window, int32_t width, int32_t height) {
  if (!ContextEnter(window)) return false;
  Presenter& p = P();
  // Quads waiting for the window must reach it before another framebuffer is bound.
  BatchFlush();
  if (!p.functions || width <= 0 || height <= 0) {
    ContextLeave();
    return false;
  }
  // The framebuffer is kept between uses and rebuilt when the size changes or the context was
  // replaced.
  if (p.target_framebuffer == 0 || p.target_width != width || p.target_height != height) {
    TargetDelete();
    p.gl.GenFramebuffers(1, &p.target_framebuffer);
    p.gl.GenRenderbuffers(1, &p.target_colour);
    p.gl.BindRenderbuffer(GL_RENDERBUFFER, p.target_colour);
    p.gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    p.gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    p.gl.BindFramebuffer(GL_FRAMEBUFFER, p.target_framebuffer);
    p.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 p.target_colour);
    p.target_width = width;
    p.target_height = height;
  }
  p.gl.BindFramebuffer(GL_FRAMEBUFFER, p.target_framebuffer);
  if (p.gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    p.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    TargetDelete();
    ContextLeave();
    return false;
  }
  // On success the context stays entered until PresenterTargetEnd, so a target can be used inside
  // a scene of the same window or by itself.
  p.in_target = true;
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  return true;
}

bool PresenterTargetRead(std::vector<uint32_t>* pixels) {
  Presenter& p = P();
  if (!p.in_target) return false;
  BatchFlush();
  const int32_t w = p.target_width, h = p.target_height;
  std::vector<uint32_t> rows(size_t(w) * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  pixels->resize(rows.size());
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = pixels->data() + size_t(y) * w;
    const uint32_t* in = rows.data() + size_t(h - 1 - y) * w;
    // Blending leaves arbitrary alpha in the target, so each pixel is made opaque while the rows
    // are turned top first.
    for (int32_t x = 0; x < w; ++x) out[x] = in[x] | 0xFF000000u;
  }
  return true;
}

void PresenterTargetEnd() {
  Presenter& p = P();
  if (!p.in_target) return;
  // Flushed while the target is still bound; later the quads would land in the window.
  BatchFlush();
  p.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  p.in_target = false;
  // Gives an enclosing scene its viewport back. The matrices are not restored, so a camera set for
  // the target stays in force until the next one is set.
  glViewport(p.viewport.x, p.drawable_height - p.viewport.y - p.viewport.height, p.viewport.width,
             p.viewport.height);
  ContextLeave();
}

// --- Figures ---

uint64_t PresenterPresentCount() {
  return P().presents;
}

size_t PresenterTextureDeletesPending() {
  Presenter& p = P();
  std::lock_guard lock(p.delete_mutex);
  return p.deletes.size();
}

uint64_t PresenterDrawCallCount() {
  return P().draw_calls;
}

FrameRect PresenterFrameRedrawn() {
  return P().redrawn;
}

void PresenterFinishSet(bool on) {
  P().finish = on;
}

void PresenterReadBackSet(bool on) {
  P().read_back = on;
}

PresentedFrame PresenterLastFrame() {
  Presenter& p = P();
  // The copy is made under the lock, since a present on another thread may be replacing the frame.
  std::lock_guard lock(p.frame_mutex);
  return p.last_frame;
}

}  // namespace tarn
