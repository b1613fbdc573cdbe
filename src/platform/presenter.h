#pragma once

// The presenter: the one drawer of the game window's GL context. The context is current only
// inside the calls below (and between a scene's begin and its present), on the calling thread,
// which must hold the engine's render lock. The picture is drawn into the viewport (scaled to
// fit in full screen, aspect kept, centred) on black.
//
// Two ways to show a frame:
//  - a composed frame: the dirty rectangle of a 32-bit picture is uploaded into a texture the
//    window keeps, which is drawn as one quad;
//  - a scene: textured quads batched per texture, with one of the pixel shaders, seen through
//    the caller's camera.
// The ImGui overlay, when one is set, is drawn over every frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window_system.h"

namespace tarn {

struct FramePixels {
  // B, G, R, A bytes (the engine's 32-bit surfaces); nullptr shows a black frame.
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes from one stored row to the next
  bool bottom_up = false;
};

// In picture coordinates, rows from the top, right and bottom exclusive.
struct FrameRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Uploads `dirty` of the frame (nullptr: all of it) and shows the window's frame texture. The
// first frame of a texture, or one of another size, is uploaded whole.
bool WindowFramePresent(WindowHandle window, const FramePixels& frame,
                        const FrameRect* dirty = nullptr);
// Whether a menu or dialog is drawn over the window's picture: it is presented at every tick.
bool WindowOverlayShown(WindowHandle window);
// `watch` runs after each change of a window's overlay (a presenter sleeping while nothing
// changes must wake for a menu).
void OverlayChangeWatchSet(void (*watch)());
// 1 waits for the vertical blank at each present, 0 does not.
bool WindowSwapIntervalSet(WindowHandle window, int interval);

// --- Scenes ---

enum class PixelShader : int32_t { None, Grey, Sepia, Negative, Threshold, SoftThreshold };
// How a quad's colour meets the frame: mixed by its alpha, or its colour times its alpha added
// to or taken from the frame.
enum class BlendMode : int32_t { Alpha, Add, ReverseSubtract };
enum class TextureFilter : int32_t { Point, Linear, Anisotropic };

enum class PresenterDeviceResult { Created, NoShaders, NoContext };
// Checks for GL 2.1, GLSL 1.20 and framebuffer objects and builds the shaders.
PresenterDeviceResult PresenterDeviceCreate(WindowHandle window);
// Drops the shaders and the capture target; the textures go with their owners.
void PresenterDeviceRelease(WindowHandle window);
// Before the window goes: deletes every GL object of its context on the calling thread, with the
// textures already freed by their owners, and leaves the context current nowhere.
void PresenterRelease(WindowHandle window);
// Test seam: while set, device creation reports that the shaders are missing.
void PresenterShadersRefuse(bool refuse);

// A texture of the window's context. Owners may free it on any thread; the GL name is deleted
// at the next present, on the presenting thread.
struct PresenterTexture;
struct PresenterTextureFree {
  void operator()(PresenterTexture* texture) const;
};
using PresenterTextureOwner = std::unique_ptr<PresenterTexture, PresenterTextureFree>;
PresenterTextureOwner PresenterTextureMake(int32_t width, int32_t height);
// Inside a scene or a target. True when the texture holds what was uploaded before; false when
// it was (re)made empty and everything must be uploaded again, or it cannot exist.
bool PresenterTextureReady(PresenterTexture& texture);
// Rows from the top; `row_pixels` is the distance between source rows. Inside a scene.
bool PresenterTextureUpload(PresenterTexture& texture, int32_t x, int32_t y, int32_t width,
                            int32_t height, const uint32_t* texels, int32_t row_pixels);
// The largest texture side the device takes.
int32_t PresenterTextureMaxSide();
// Test seam: while above 0, PresenterTextureMaxSide answers at most this.
void PresenterTextureMaxSideLimit(int32_t side);

// The vertex layout of the quads: position, diffuse colour, one texture coordinate pair.
struct QuadVertex {
  float x = 0, y = 0, z = 0;
  uint8_t r = 255, g = 255, b = 255, a = 255;
  float u = 0, v = 0;
};
static_assert(sizeof(QuadVertex) == 24);

// Matrices are row-major and act on row vectors (v' = v M).
struct QuadBatchState {
  PresenterTexture* texture = nullptr;
  PixelShader shader = PixelShader::None;
  TextureFilter filter = TextureFilter::Point;
  BlendMode blend = BlendMode::Alpha;
  float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Makes the context current, clears the window to black and sets the viewport.
bool PresenterSceneBegin(WindowHandle window);
// View times projection, for the quads that follow.
void PresenterCameraSet(const float view_projection[16]);
// Four vertices per quad, in the order top-left, top-right, bottom-right, bottom-left. Quads
// join the pending batch while the state stays the same.
void PresenterQuadsDraw(const QuadBatchState& state, const QuadVertex* vertices, size_t count);
// Draws the pending batch, the overlay, swaps and releases the context.
bool PresenterScenePresent(WindowHandle window);

// The off-screen target of the screen capture: a game-size framebuffer that the quads draw
// into until PresenterTargetEnd. Inside a scene, or on its own under the render lock.
bool PresenterTargetBegin(WindowHandle window, int32_t width, int32_t height);
// Its pixels, rows from the top, B G R A; opaque.
bool PresenterTargetRead(std::vector<uint32_t>* pixels);
void PresenterTargetEnd();

// --- Figures and test seams ---

// Every present (frame or scene) so far.
uint64_t PresenterPresentCount();
// Texture names freed and not yet deleted.
size_t PresenterTextureDeletesPending();
// Every draw call of quads so far (a frame's single quad counts too).
uint64_t PresenterDrawCallCount();
// The part of the viewport the last composed frame was drawn into: all of it unless the back
// buffer held an earlier picture, whose changes since are drawn over it.
FrameRect PresenterFrameRedrawn();
// While on, each present waits until the frame is drawn (for timing it).
void PresenterFinishSet(bool on);
// While on, each present first reads back what it drew in the viewport.
void PresenterReadBackSet(bool on);
// The last frame read back, overlay included: game-size viewport pixels, rows from the top,
// B G R A.
struct PresentedFrame {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  uint64_t serial = 0;  // the present count when it was read
};
PresentedFrame PresenterLastFrame();

}  // namespace tarn
