/*
 * Runs one ImGui context from SDL events and passes each finished frame to a window's overlay. The
 * expected order is WindowImGuiContext to make the context current, WindowImGuiEventFeed for the
 * events, then WindowImGuiFrameBegin, the widgets and WindowImGuiFrameEnd. Feeding and frame end
 * share one static FeedState, which holds a quick release back until a frame has shown the press.
 * That state is not tied to a context, so only one context can be fed this way.
 */
#include "platform/window_imgui.h"

#include <unistd.h>

#include <array>
#include <utility>

#include "platform/overlay.h"
#include "platform/sync.h"

namespace tarn::ui {

namespace {

// Tried in order; the first file that is readable and loads wins.
constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};
constexpr float kFontSize = 14.0f;
constexpr int kButtons = 3;

// Input bookkeeping between two frames. Feeding sets the flags and WindowImGuiFrameEnd clears
// them.
struct FeedState {
  // Tick count of the previous frame; 0 means that there was none yet.
  uint32_t last_frame = 0;
  // Releases that arrived in the frame of their press.
  std::array<bool, kButtons> release_pending{};
  std::array<bool, kButtons> pressed_this_frame{};
  // The same for keys, by scancode.
  std::array<bool, 512> key_release_pending{};
  std::array<bool, 512> key_pressed_this_frame{};
};

FeedState& Feed() {
  static FeedState state;
  return state;
}

// ImGui counts left, right, middle, while SDL counts left, middle, right, so the number cannot
// just be reduced by one. Other buttons give -1 and are ignored.
int ButtonIndex(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// Keys are fed by scancode.
void KeyMapSet(ImGuiIO& io) {
  const std::pair<ImGuiKey_, SDL_Scancode> keys[] = {
      {ImGuiKey_Tab, SDL_SCANCODE_TAB},
      {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
      {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
      {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
      {ImGuiKey_Home, SDL_SCANCODE_HOME},
      {ImGuiKey_End, SDL_SCANCODE_END},
      {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
      {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
      {ImGuiKey_Space, SDL_SCANCODE_SPACE},
      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
      {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
      {ImGuiKey_A, SDL_SCANCODE_A},
      {ImGuiKey_C, SDL_SCANCODE_C},
      {ImGuiKey_V, SDL_SCANCODE_V},
      {ImGuiKey_X, SDL_SCANCODE_X},
      {ImGuiKey_Y, SDL_SCANCODE_Y},
      {ImGuiKey_Z, SDL_SCANCODE_Z},
  };
  // With this map ImGui finds its named keys in KeysDown, which the feed indexes by SDL scancode.
  for (const auto& [key, code] : keys) io.KeyMap[key] = int(code);
}

}  // namespace

void ImGuiFontLoad(ImGuiIO& io) {
  for (const char* path : kFontPaths) {
    if (access(path, R_OK) == 0 &&
        io.Fonts->AddFontFromFileTTF(path, kFontSize, nullptr,
                                     io.Fonts->GetGlyphRangesJapanese()) != nullptr) {
      return;
    }
  }
  // The built-in font keeps the interface usable without either file, but it has no Japanese
  // glyphs.
  io.Fonts->AddFontDefault();
}

ImGuiContext& WindowImGuiContext() {
  // The initializer runs once, on the first call. Both file names are set to null so that ImGui
  // writes no settings or log file.
  static ImGuiContext* context = [] {
    ImGuiContext* made = ImGui::CreateContext();
    ImGui::SetCurrentContext(made);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGuiFontLoad(io);
    // The atlas has to be built before the first NewFrame, and no ImGui renderer backend is there
    // to do it.
    io.Fonts->Build();
    KeyMapSet(io);
    return made;
  }();
  // Repeated on each call because another ImGui context may have been made current in between.
  ImGui::SetCurrentContext(context);
  return *context;
}

void WindowImGuiEventFeed(const SDL_Event& event) {
  ImGuiIO& io = ImGui::GetIO();
  FeedState& feed = Feed();
  switch (event.type) {
    case SDL_MOUSEMOTION:
      io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      io.MousePos = ImVec2(float(event.button.x), float(event.button.y));
      const int index = ButtonIndex(event.button.button);
      if (index < 0) break;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        io.MouseDown[index] = true;
        feed.pressed_this_frame[size_t(index)] = true;
        // A new press cancels a held-back release: down, up, down within one frame leaves the
        // button held.
        feed.release_pending[size_t(index)] = false;
      } else if (feed.pressed_this_frame[size_t(index)]) {
        // ImGui samples the button state once per frame, so clearing it now would hide the whole
        // click.
        feed.release_pending[size_t(index)] = true;
      } else {
        io.MouseDown[index] = false;
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      io.MouseWheel += float(event.wheel.y);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int code = int(event.key.keysym.scancode);
      const SDL_Keymod mod = SDL_Keymod(event.key.keysym.mod);
      io.KeyShift = (mod & KMOD_SHIFT) != 0;
      io.KeyCtrl = (mod & KMOD_CTRL) != 0;
      io.KeyAlt = (mod & KMOD_ALT) != 0;
      // The modifiers above are still taken from a key whose scancode lies outside the arrays.
      if (code < 0 || code >= int(feed.key_pressed_this_frame.size())) break;
      if (event.type == SDL_KEYDOWN) {
        io.KeysDown[code] = true;
        feed.key_pressed_this_frame[size_t(code)] = true;
        feed.key_release_pending[size_t(code)] = false;
      } else if (feed.key_pressed_this_frame[size_t(code)]) {
        feed.key_release_pending[size_t(code)] = true;
      } else {
        io.KeysDown[code] = false;
      }
      break;
    }
    default:
      break;
  }
}

void WindowImGuiFrameBegin(SDL_Window* sdl) {
  ImGuiIO& io = ImGui::GetIO();
  FeedState& feed = Feed();
  int width = 0, height = 0;
  if (sdl != nullptr) SDL_GetWindowSize(sdl, &width, &height);
  // A missing or zero-sized window counts as 1 by 1, so the display size stays positive.
  io.DisplaySize = ImVec2(float(width > 0 ? width : 1), float(height > 0 ? height : 1));
  const uint32_t now = TickCountGet();
  // ImGui needs a positive time step. The first frame, and a second one within the same
  // millisecond, count as 1/60 s.
  io.DeltaTime = feed.last_frame != 0 && now != feed.last_frame
                     ? float(now - feed.last_frame) / 1000.0f
                     : 1.0f / 60.0f;
  feed.last_frame = now;
  ImGui::NewFrame();
}

void WindowImGuiFrameEnd(WindowHandle window) {
  ImGui::Render();
  WindowOverlaySet(window, ImGui::GetDrawData(), ImGui::GetIO().Fonts);
  ImGuiIO& io = ImGui::GetIO();
  FeedState& feed = Feed();
  // The held-back releases land in the next frame.
  for (int i = 0; i < kButtons; ++i) {
    // Runs after Render, so the finished frame saw the button down and the next one sees it up.
    if (feed.release_pending[size_t(i)]) io.MouseDown[i] = false;
    feed.release_pending[size_t(i)] = false;
    feed.pressed_this_frame[size_t(i)] = false;
  }
  for (size_t code = 0; code < feed.key_pressed_this_frame.size(); ++code) {
    if (feed.key_release_pending[code]) io.KeysDown[code] = false;
    feed.key_release_pending[code] = false;
    feed.key_pressed_this_frame[code] = false;
  }
}

}  // namespace tarn::ui
