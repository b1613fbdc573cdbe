#include "platform/window_imgui.h"

#include <unistd.h>

#include <array>

#include "platform/overlay.h"
#include "platform/sync.h"

namespace tarn::ui {

namespace {

constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};
constexpr float kFontSize = 14.0f;
constexpr int kButtons = 3;

struct FeedState {
  uint32_t last_frame = 0;
  // Releases that arrived in the frame of their press.
  std::array<bool, kButtons> release_pending{};
  std::array<bool, kButtons> pressed_this_frame{};
};

FeedState& Feed() {
  static FeedState state;
  return state;
}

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

}  // namespace

void ImGuiFontLoad(ImGuiIO& io) {
  for (const char* path : kFontPaths) {
    if (access(path, R_OK) == 0 &&
        io.Fonts->AddFontFromFileTTF(path, kFontSize, nullptr,
                                     io.Fonts->GetGlyphRangesJapanese()) != nullptr) {
      return;
    }
  }
  io.Fonts->AddFontDefault();
}

ImGuiContext& WindowImGuiContext() {
  static ImGuiContext* context = [] {
    ImGuiContext* made = ImGui::CreateContext();
    ImGui::SetCurrentContext(made);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGuiFontLoad(io);
    io.Fonts->Build();
    return made;
  }();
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
        feed.release_pending[size_t(index)] = false;
      } else if (feed.pressed_this_frame[size_t(index)]) {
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
      if (code >= 0 && code < int(IM_ARRAYSIZE(io.KeysDown))) {
        io.KeysDown[code] = event.type == SDL_KEYDOWN;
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
  io.DisplaySize = ImVec2(float(width > 0 ? width : 1), float(height > 0 ? height : 1));
  const uint32_t now = TickCountGet();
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
    if (feed.release_pending[size_t(i)]) io.MouseDown[i] = false;
    feed.release_pending[size_t(i)] = false;
    feed.pressed_this_frame[size_t(i)] = false;
  }
}

}  // namespace tarn::ui
