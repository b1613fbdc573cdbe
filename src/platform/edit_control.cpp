/*
 * Keeps a text state for each edit window and draws it as an ImGui input line over the parent's
 * picture. Events enter through EditControlEventTake, which feeds ImGui or stores typed text;
 * EditControlsFrame then rebuilds a stale font atlas, hands over the stored text and draws the
 * boxes, while EditCallback filters characters and trims lines that grow too wide. The UTF-8 side
 * of a state belongs to the UI thread; the CP932 copy that window messages read is guarded by a
 * mutex. A state lives from WM_NCCREATE to WM_DESTROY.
 */
#include "platform/edit_control.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/cp932.h"
#include "platform/overlay.h"
#include "platform/ui_internal.h"
#include "platform/win_constants.h"
#include "platform/window_imgui.h"

namespace tarn {

namespace {

// An atlas for a box thousands of pixels high would pass any texture size.
constexpr int32_t kFontPixelsMin = 8;
constexpr int32_t kFontPixelsMax = 128;
constexpr uint32_t kHighlight = 0x00D77800;  // 0x00BBGGRR
constexpr uint32_t kPureBlue = 0x00FF0000;

struct EditState {
  // UI thread.
  std::string utf8;
  // Unset means there is nothing to replace; a set but empty string clears the line.
  std::optional<std::string> pending_utf8;
  std::string font_file;
  int32_t height = 0;
  uint32_t colour = 0;
  ImFont* font = nullptr;
  std::set<ImWchar> glyphs;
  // ImGui keeps a pointer to these ranges until the atlas is built, so they live here and not in a
  // local of AtlasFill.
  ImVector<ImWchar> ranges;
  // Whether the text line took the keys at the last frame, and what was typed while it did not:
  // ImGui drops characters that come before its line is active.
  bool active = false;
  std::string typed;
  // The line as the last callback left it: an edit that makes it too wide goes back towards it.
  std::string previous;
  // Where the input method was last told the box is, in window pixels.
  std::optional<SDL_Rect> input_rect;
  // Any thread, under the mutex.
  std::string cp932;
};

struct Edits {
  std::mutex mutex;  // guards `cp932` of each state and the map itself
  // Map nodes keep their address when others come or go, so an EditState pointer stays usable
  // after the lock is released, until its own window is destroyed.
  std::map<WindowHandle, EditState> states;
  // Set when a box's font, height or characters change or a box goes away; however many changes
  // come between two frames, they cost one rebuild.
  bool atlas_dirty = false;
  bool text_input = false;
};

Edits& EditsGet() {
  // Allocated and not deleted, so code still running during exit finds it intact.
  static Edits* edits = new Edits;
  return *edits;
}

// Takes no lock itself: a caller that may be off the UI thread holds the mutex first, as
// EditControlTextGet does.
EditState* StateFind(WindowHandle window) {
  auto found = EditsGet().states.find(window);
  return found == EditsGet().states.end() ? nullptr : &found->second;
}

// Characters are decoded by ImGui's own UTF-8 reader so that the atlas holds what it draws.
// Whether one was new.
bool GlyphsInsert(std::set<ImWchar>& glyphs, std::string_view utf8) {
  const char* text = utf8.data();
  const char* end = text + utf8.size();
  bool added = false;
  while (text < end) {
    unsigned int c = 0;
    const int length = ImTextCharFromUtf8(&c, text, end);
    // A length of zero would leave the loop standing on the same byte for ever.
    if (length <= 0) break;
    text += length;
    // Zero is left out because it ends an ImGui range list. A character already in the set does
    // not count as new, so retyping known text causes no atlas rebuild.
    if (c != 0 && c <= 0xFFFF && glyphs.insert(ImWchar(c)).second) added = true;
  }
  return added;
}

void GlyphsAdd(EditState& state, const std::string& utf8) {
  if (GlyphsInsert(state.glyphs, utf8)) EditsGet().atlas_dirty = true;
}

// The UI font, then each box's font: ASCII, kana and the characters its text has had.
void AtlasFill(ImGuiIO& io, const std::vector<EditState*>& states) {
  io.Fonts->Clear();
  ui::ImGuiFontLoad(io);
  for (EditState* state : states) {
    // Clear has destroyed the old fonts, so the pointer is dropped before the early exit for a box
    // that has no font file.
    state->font = nullptr;
    if (state->font_file.empty()) continue;
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    for (ImWchar c = 0x3000; c < 0x3100; ++c) builder.AddChar(c);  // kana and punctuation
    for (ImWchar c : state->glyphs) builder.AddChar(c);
    state->ranges.clear();
    builder.BuildRanges(&state->ranges);
    // A height of 2000 loads as 128 pixels and a height of 0 as 8.
    const float pixels = float(std::clamp(state->height, kFontPixelsMin, kFontPixelsMax));
    state->font =
        io.Fonts->AddFontFromFileTTF(state->font_file.c_str(), pixels, nullptr, state->ranges.Data);
  }
  io.Fonts->Build();
}

// Has to run outside a frame: ImGui locks the atlas from NewFrame until the frame ends. The window
// context must be current, since GetIO answers for the current one.
void AtlasRebuild() {
  Edits& edits = EditsGet();
  std::vector<EditState*> states;
  for (auto& [window, state] : edits.states) states.push_back(&state);
  AtlasFill(ImGui::GetIO(), states);
  edits.atlas_dirty = false;
}

// Fills in the alpha byte: 0x00D77800 becomes 0xFFD77800, which is opaque.
ImU32 ColourOf(uint32_t bgr) {
  // ImGui packs 0xAABBGGRR as the engine's 0x00BBGGRR does.
  return ImU32(bgr | 0xFF000000u);
}

// The selection background: the highlight, unless that is the text's own colour.
uint32_t SelectionColour(uint32_t text_colour) {
  if (text_colour != kHighlight) return kHighlight;
  return text_colour == kPureBlue ? 0 : kPureBlue;
}

// Lives on EditDraw's stack for one InputText call. The width is in window pixels, the unit
// CalcTextSize also measures in once the font scale is set.
struct CallbackContext {
  EditState* state;
  float width;
};

int EditCallback(ImGuiInputTextCallbackData* data) {
  auto* context = static_cast<CallbackContext*>(data->UserData);
  EditState& state = *context->state;
  switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackCharFilter: {
      // Room for the four bytes of the longest UTF-8 character and the NUL.
      char utf8[5] = {};
      ImTextCharToUtf8(utf8, data->EventChar);
      // Returning 1 makes ImGui discard the character before it reaches the text.
      return EditControlCharacterAccepted(utf8) ? 0 : 1;
    }
    case ImGuiInputTextFlags_CallbackEdit: {
      std::string text(data->Buf, size_t(data->BufTextLen));
      const size_t caret = EditLineFit(
          text, size_t(data->CursorPos), state.previous, context->width, [](std::string_view line) {
            return ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
          });
      if (text != std::string_view(data->Buf, size_t(data->BufTextLen))) {
        // ImGui's buffer is changed through its own calls, which keep its length and its record of
        // edits in step; writing to Buf directly would not.
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, text.c_str());
      }
      // Replacing the buffer moved the cursor, and old selection offsets may lie past the
      // shortened text, so all three are set to the fitted caret.
      data->CursorPos = data->SelectionStart = data->SelectionEnd = int(caret);
      state.previous = std::move(text);
      return 0;
    }
    case ImGuiInputTextFlags_CallbackAlways:
      if (state.pending_utf8) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, state.pending_utf8->c_str());
        state.pending_utf8.reset();
      }
      // Text set from outside skips EditLineFit here and becomes the measure for later edits, so a
      // text wider than the box can stay and still be shortened by hand.
      state.previous.assign(data->Buf, size_t(data->BufTextLen));
      return 0;
    default:
      return 0;
  }
}

void EditDraw(WindowHandle window, EditState& state, const ui::PlatformWindow& edit,
              const ui::PlatformWindow& parent, bool focused) {
  int area_width = parent.width, area_height = parent.height;
  if (parent.sdl != nullptr) SDL_GetWindowSize(parent.sdl, &area_width, &area_height);
  const Viewport v = ViewportFit(area_width, area_height, parent.width, parent.height);
  // Box coordinates are in the parent's game pixels. With a 640x480 parent and a 1280x960 viewport
  // at 0,0 both scales are 2, so a box at 10,20 is drawn at 20,40.
  const float scale_x = parent.width > 0 ? float(v.width) / float(parent.width) : 1.0f;
  const float scale_y = parent.height > 0 ? float(v.height) / float(parent.height) : 1.0f;
  const ImVec2 at(float(v.x) + float(edit.x) * scale_x, float(v.y) + float(edit.y) * scale_y);
  const ImVec2 size(float(std::max(edit.width, 0)) * scale_x,
                    float(std::max(edit.height, 0)) * scale_y);
  // ImGui takes a size of zero as a request to fit the content, so an empty box has to be skipped.
  if (size.x <= 0 || size.y <= 0) return;
  if (focused) {
    SDL_Rect rect{int(at.x), int(at.y), int(size.x), int(size.y)};
    // SDL_Rect is four ints without padding, so comparing bytes compares values. The input method
    // is told again only when the box has moved or changed size.
    if (!state.input_rect || std::memcmp(&*state.input_rect, &rect, sizeof rect) != 0) {
      SDL_SetTextInputRect(&rect);
      state.input_rect = rect;
    }
  }
  ImGui::SetNextWindowPos(at);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImU32(0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImU32(0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImU32(0));
  ImGui::PushStyleColor(ImGuiCol_Text, ColourOf(state.colour));
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, ColourOf(SelectionColour(state.colour)));
  // The handle makes the ImGui window name unique, which keeps the "##text" items of several boxes
  // apart; the ## hides the label.
  const std::string name = "##edit" + std::to_string(uintptr_t(window));
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  if (state.font != nullptr) ImGui::PushFont(state.font);
  // The box's text grows with the picture, as the game's own text does in full screen.
  ImGui::SetWindowFontScale(scale_y);
  // After a click elsewhere the box takes the keys again; selecting all would lose the text.
  if (focused && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
  CallbackContext context{&state, size.x};
  // Until the line takes the keys, ImGui draws the text it is given.
  if (!state.active) state.previous = state.utf8;
  ImGui::SetNextItemWidth(size.x);
  const bool changed =
      ImGui::InputText("##text", &state.utf8,
                       ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit |
                           ImGuiInputTextFlags_CallbackAlways,
                       EditCallback, &context);
  // IsItemActive speaks of the last item, so it is asked straight after InputText.
  // EditControlEventTake relies on the answer until the next frame.
  state.active = ImGui::IsItemActive();
  if (state.font != nullptr) ImGui::PopFont();
  ImGui::End();
  // The counts must match the five colours and three style variables pushed above.
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar(3);
  if (changed) {
    // A character the atlas lacks gets its glyph at the next frame, when EditControlsFrame
    // rebuilds it.
    GlyphsAdd(state, state.utf8);
    std::lock_guard lock(EditsGet().mutex);
    state.cp932 = Utf8ToCp932(state.utf8);
  }
}

void TypedHandOver(EditState& state) {
  ImGui::GetIO().AddInputCharactersUTF8(state.typed.c_str());
  // Cleared so that the same characters are not entered again at the next hand-over.
  state.typed.clear();
}

// Returns the handle and not the window, because the pointer is covered by the lock that ends
// here. A window that is not found gives kNoWindow.
WindowHandle EditParent(WindowHandle window) {
  std::lock_guard lock(ui::State().mutex);
  const ui::PlatformWindow* found = ui::WindowFind(window);
  return found != nullptr ? found->parent : kNoWindow;
}

bool IsLineEndKey(SDL_Scancode code) {
  return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER ||
         code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_TAB;
}

}  // namespace

size_t EditLineFit(std::string& text, size_t caret, std::string_view previous, float width,
                   const std::function<float(std::string_view)>& measure) {
  caret = std::min(caret, text.size());
  // With characters 10 wide, a box of 30 and "abc" before, typing "xy" after the a gives "axybc"
  // with the caret at 3. The loop drops y, then x, and stops at "abc" with the caret at 1, since
  // the text is no longer than before.
  while (caret > 0 && text.size() > previous.size() && measure(text) > width) {
    // Steps back over UTF-8 continuation bytes (0x80 to 0xBF), so that a whole character goes and
    // not its last byte.
    size_t start = caret - 1;
    while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80) --start;
    text.erase(start, caret - start);
    caret = start;
  }
  // Measuring against the previous width too lets an overlong text shrink: in a box of 50, a text
  // cut from 80 to 70 stays, while one that went from 80 to 90 is undone.
  if (measure(text) > std::max(width, measure(previous))) {
    text = std::string(previous);
    // The caret belonged to the other text, so it is brought inside this one and then back to the
    // start of a character.
    caret = std::min(caret, text.size());
    while (caret > 0 && caret < text.size() && (uint8_t(text[caret]) & 0xC0) == 0x80) --caret;
  }
  return caret;
}

size_t EditControlAtlasBuild(const std::string& font_file, int32_t height,
                             std::string_view utf8_characters) {
  // AtlasFill works on whichever context is current, so the caller's is set aside and put back
  // once the temporary one is destroyed.
  ImGuiContext* const previous = ImGui::GetCurrentContext();
  ImGuiContext* const context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  EditState state;
  state.font_file = font_file;
  state.height = height;
  GlyphsInsert(state.glyphs, utf8_characters);
  ImGuiIO& io = ImGui::GetIO();
  AtlasFill(io, {&state});
  unsigned char* pixels = nullptr;
  int width = 0, rows = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &rows);
  // The overlay takes a copy of the pixels for the presenter.
  const std::vector<uint8_t> copy(pixels, pixels + size_t(width) * size_t(rows) * 4);
  // Four bytes a pixel: an atlas of 512 by 256 gives 524288.
  const size_t result = state.font != nullptr ? copy.size() : 0;
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous);
  return result;
}

bool EditControlCharacterAccepted(std::string_view utf8_character) {
  // Some characters (the tag characters) convert to nothing: the box would show what the
  // scripts never read.
  const std::optional<std::string> cp932 = Utf8ToCp932Strict(utf8_character);
  return cp932 && !cp932->empty();
}

// The copy is made under the lock, so the caller can keep it while the UI thread goes on editing.
std::string EditControlTextGet(WindowHandle window) {
  Edits& edits = EditsGet();
  std::lock_guard lock(edits.mutex);
  const EditState* state = StateFind(window);
  return state != nullptr ? state->cp932 : std::string();
}

void EditControlTextSet(WindowHandle window, std::string_view cp932) {
  Edits& edits = EditsGet();
  EditState* state = nullptr;
  {
    std::lock_guard lock(edits.mutex);
    state = StateFind(window);
    if (state == nullptr) return;
    // Read back as given, even a text that does not convert.
    state->cp932 = std::string(cp932);
  }
  state->utf8 = Cp932ToUtf8(cp932);
  // ImGui keeps its own copy while the box is active: the next frame replaces it.
  state->pending_utf8 = state->utf8;
  GlyphsAdd(*state, state->utf8);
}

void EditControlStyleSet(WindowHandle window, const std::string& font_file, int32_t height,
                         uint32_t colour) {
  // The lambda refers to this call's arguments, so it has to have run by the time UiThreadRun
  // returns.
  UiThreadRun([&] {
    EditState* state = StateFind(window);
    if (state == nullptr) return;
    state->font_file = font_file;
    state->height = height;
    state->colour = colour;
    EditsGet().atlas_dirty = true;
  });
}

Point EditControlTextExtent(WindowHandle window) {
  EditState* state = StateFind(window);
  if (state == nullptr || ImGui::GetCurrentContext() == nullptr) return {};
  ui::WindowImGuiContext();
  // Before the first atlas rebuild, or when its face did not load, the box has no font and the
  // atlas's first one measures instead. The result is in unscaled font pixels, without the scale
  // EditDraw applies.
  ImFont* font = state->font != nullptr ? state->font : ImGui::GetIO().Fonts->Fonts[0];
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, state->utf8.c_str());
  return {int32_t(size.x), int32_t(size.y)};
}

intptr_t EditControlProc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  Edits& edits = EditsGet();
  switch (message) {
    case WM_NCCREATE: {
      std::lock_guard lock(edits.mutex);
      // Indexing creates the empty state. Text and style calls for a window without one are
      // ignored, so it has to exist before them.
      edits.states[window];
      return 1;
    }
    case WM_CREATE:
      // SDL's text input is shared by the boxes: the first one starts it and the end of the last
      // one stops it.
      if (!edits.text_input) SDL_StartTextInput();
      edits.text_input = true;
      return 0;
    case WM_DESTROY: {
      // A subclassing procedure may keep WM_NCDESTROY for itself.
      const WindowHandle parent = EditParent(window);
      {
        std::lock_guard lock(edits.mutex);
        edits.states.erase(window);
        // The erased state owned glyph ranges that the atlas refers to, so the atlas has to be
        // rebuilt.
        edits.atlas_dirty = true;
      }
      if (edits.states.empty() && edits.text_input) {
        SDL_StopTextInput();
        edits.text_input = false;
      }
      WindowOverlaySet(parent, nullptr, nullptr);
      return 0;
    }
    case WM_SETTEXT:
      EditControlTextSet(window, lparam != 0 ? reinterpret_cast<const char*>(lparam) : "");
      return 1;
    case WM_GETTEXTLENGTH:
      // Counts CP932 bytes without the NUL, so one hiragana character counts as 2.
      return intptr_t(EditControlTextGet(window).size());
    case WM_GETTEXT: {
      const std::string text = EditControlTextGet(window);
      // Checked before the subtraction below, which would wrap round for a buffer size of 0.
      if (wparam == 0 || lparam == 0) return 0;
      // The size includes the NUL: "abcdef" into a buffer of 4 stores "abc" and returns 3.
      const size_t copied = std::min(text.size(), size_t(wparam) - 1);
      char* out = reinterpret_cast<char*>(lparam);
      std::copy_n(text.data(), copied, out);
      out[copied] = '\0';
      return intptr_t(copied);
    }
    default:
      return DefaultWindowProc(window, message, wparam, lparam);
  }
}

namespace ui {

bool EditControlsExist() {
  std::lock_guard lock(EditsGet().mutex);
  return !EditsGet().states.empty();
}

// The point is in the parent's game coordinates. Right and bottom edges are outside: a box at x 10
// with width 20 takes 10 to 29.
PlatformWindow* EditChildAt(const PlatformWindow& parent, Point point) {
  for (auto& [id, window] : State().windows) {
    if (window->parent != WindowHandle(parent.id) || window->class_name != kEditClassName) {
      continue;
    }
    if (point.x >= window->x && point.x < window->x + window->width && point.y >= window->y &&
        point.y < window->y + window->height) {
      return window.get();
    }
  }
  return nullptr;
}

void EditControlEventTake(const SDL_Event& event) {
  if (!EditControlsExist()) return;
  WindowImGuiContext();
  const WindowHandle focus = WindowFocusGet();
  EditState* focused = nullptr;
  {
    std::lock_guard lock(EditsGet().mutex);
    focused = StateFind(focus);
  }
  const bool focused_edit = focused != nullptr;
  switch (event.type) {
    case SDL_TEXTINPUT:
      if (focused == nullptr) break;
      focused->typed += event.text.text;
      // When the line is not active yet, the text waits in `typed` and EditControlsFrame hands it
      // over once it is.
      if (focused->active) TypedHandOver(*focused);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // One line: Enter, Escape and Tab mean nothing to the box (ImGui would end the edit).
      if (focused_edit && !IsLineEndKey(event.key.keysym.scancode)) WindowImGuiEventFeed(event);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Fed whether or not a box has the focus, so that ImGui's pointer and button state stays
      // current and a click can reach an unfocused box.
      WindowImGuiEventFeed(event);
      break;
    default:
      break;
  }
}

void EditControlsFrame() {
  Edits& edits = EditsGet();
  WindowImGuiContext();
  if (edits.atlas_dirty) AtlasRebuild();
  WindowHandle parent_handle = kNoWindow;
  SDL_Window* parent_sdl = nullptr;
  PlatformWindow parent_copy;
  std::vector<std::pair<WindowHandle, PlatformWindow*>> drawn;
  {
    std::lock_guard lock(State().mutex);
    for (auto& [id, window] : State().windows) {
      if (window->class_name != kEditClassName) continue;
      PlatformWindow* parent = WindowFind(window->parent);
      if (parent == nullptr || parent->sdl == nullptr) continue;
      parent_handle = window->parent;
      parent_sdl = parent->sdl;
      // Copies the fields EditDraw reads, so the parent itself is not touched once the lock is
      // released.
      parent_copy.id = parent->id;
      parent_copy.width = parent->width;
      parent_copy.height = parent->height;
      parent_copy.sdl = parent->sdl;
      drawn.emplace_back(WindowHandle(id), window.get());
    }
  }
  if (parent_sdl == nullptr) return;
  const WindowHandle focus = WindowFocusGet();
  // Handed over before the frame begins, so that this frame's InputText sees the characters.
  if (EditState* state = StateFind(focus); state != nullptr && state->active) {
    TypedHandOver(*state);
  }
  WindowImGuiFrameBegin(parent_sdl);
  for (auto& [handle, edit] : drawn) {
    EditState* state = StateFind(handle);
    if (state != nullptr) EditDraw(handle, *state, *edit, parent_copy, focus == handle);
  }
  WindowImGuiFrameEnd(parent_handle);
}

}  // namespace ui

}  // namespace tarn
