/*
 * Runs popup menus: PopupMenu holds the items, and PopupMenuTrack shows one and waits for a
 * choice. Tracking lets the owner update the menus, writes them to stderr, then takes the pick
 * either from an ImGui loop drawn as the window's overlay or from a scripted queue of words. A
 * valid pick is posted to the owner as WM_COMMAND after the menu loop has ended. Readers work on
 * copies of the item lists, so no menu lock is held while messages are sent or frames are drawn.
 */
#include "platform/popup_menu.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <deque>

#include "platform/cp932.h"
#include "platform/overlay.h"
#include "platform/tool_lines.h"
#include "platform/ui_internal.h"
#include "platform/win_constants.h"
#include "platform/window_imgui.h"

namespace tarn {

namespace {

constexpr uint32_t kFrameMs = 16;
// Wider texts end in an ellipsis.
constexpr float kTextWidthMax = 520.0f;

// --- Items ---

std::string StateWord(const PopupMenuItem& item) {
  if (item.checked && item.grayed) return "checked,grayed";
  if (item.checked) return "checked";
  if (item.grayed) return "grayed";
  return "-";
}

// Writes one line per item, with a submenu's items directly after the item that opens it. Depth 0
// to 8 allows nine levels.
void LinesWrite(const PopupMenu& menu, int depth) {
  // A menu that holds itself is drawn once.
  if (depth > 8) return;
  for (const PopupMenuItem& item : menu.Items()) {
    StderrLineWrite({"menuitem", std::to_string(item.id), StateWord(item), Cp932ToUtf8(item.text)});
    if (item.submenu != nullptr) LinesWrite(*item.submenu, depth + 1);
  }
}

void PopupsInit(PopupMenu& menu, WindowHandle owner, int depth) {
  if (depth > 8) return;
  // Sent before the items are read, so changes the owner makes in response are included, even
  // newly attached submenus.
  MessageSend(owner, WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(&menu), 0);
  for (const PopupMenuItem& item : menu.Items()) {
    if (item.submenu != nullptr) PopupsInit(*item.submenu, owner, depth + 1);
  }
}

// The pick is a command item that can be chosen.
bool Choosable(const PopupMenu& menu, int32_t id) {
  const std::optional<PopupMenuItem> item = menu.ItemGet(id);
  // Id 0 stands for no choice throughout, so an item with that id cannot be picked.
  return id != 0 && item && !item->grayed && item->submenu == nullptr;
}

// --- The queue of the test seam ---

struct Queue {
  std::mutex mutex;
  bool read = false;
  // Tells a variable that is set but empty from one that is absent: the first still counts as
  // scripted, and each pick is then none.
  bool set = false;
  std::deque<std::string> words;
};

Queue& QueueGet() {
  static Queue* queue = new Queue;
  return *queue;
}

// The caller holds the mutex. Words left from an earlier reading are discarded.
void QueueReadLocked(Queue& queue) {
  const char* value = std::getenv("TARN_POPUPMENU");
  queue.set = value != nullptr;
  queue.words = EnvironmentWordsSplit(value != nullptr ? value : "");
  queue.read = true;
}

bool Scripted() {
  Queue& queue = QueueGet();
  std::lock_guard lock(queue.mutex);
  if (!queue.read) QueueReadLocked(queue);
  return queue.set;
}

// Uses up one word per tracked menu, even when the word turns out not to be choosable. An empty
// queue, or a word that is not a number, picks nothing.
int32_t QueuePick(const PopupMenu& menu) {
  Queue& queue = QueueGet();
  std::string word;
  {
    std::lock_guard lock(queue.mutex);
    if (!queue.read) QueueReadLocked(queue);
    if (queue.words.empty()) return 0;
    word = queue.words.front();
    queue.words.pop_front();
  }
  const int32_t id = int32_t(std::atoi(word.c_str()));
  return Choosable(menu, id) ? id : 0;
}

// --- Drawing ---

std::string Label(const PopupMenuItem& item, int index) {
  std::string text = Cp932ToUtf8(item.text);
  // "##" would end the shown text: a zero-width space keeps the pair apart.
  for (size_t at = text.find("##"); at != std::string::npos; at = text.find("##", at + 4)) {
    // The inserted character takes 3 bytes, so the second # moves to at + 4 and the search goes on
    // from there. In "a##b" the pair at 1 and 2 ends up at 1 and 5, and a run of three is split
    // twice.
    text.insert(at + 1, "\u200b");
  }
  if (ImGui::CalcTextSize(text.c_str()).x > kTextWidthMax) {
    const std::string ellipsis = "\u2026";
    // Drops one character at a time from the end until the text fits together with the ellipsis.
    while (!text.empty() && ImGui::CalcTextSize((text + ellipsis).c_str()).x > kTextWidthMax) {
      // Whole UTF-8 characters only.
      size_t cut = text.size() - 1;
      while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
    text += ellipsis;
  }
  // ImGui takes the identity from what follows "###", so items with equal texts stay distinct and
  // a changed text keeps its item: the third is "Save###2".
  return text + "###" + std::to_string(index);
}

// The id picked in this frame, or 0.
int32_t ItemsDraw(const PopupMenu& menu, int depth) {
  int32_t picked = 0;
  int index = 0;
  for (const PopupMenuItem& item : menu.Items()) {
    const std::string label = Label(item, index++);
    if (item.submenu != nullptr) {
      if (depth < 8 && ImGui::BeginMenu(label.c_str(), !item.grayed)) {
        // A pick inside a submenu is passed up through each level to the frame loop.
        const int32_t inner = ItemsDraw(*item.submenu, depth + 1);
        if (inner != 0) picked = inner;
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, !item.grayed)) {
      picked = item.id;
    }
  }
  return picked;
}

// Copied out of the window record so that the UI lock is not held while the menu runs.
struct Shown {
  SDL_Window* sdl = nullptr;
  uint32_t sdl_id = 0;
  ImVec2 at;
  bool right_aligned = false;
};

// The owner's SDL window and the point in its drawable; nullopt when nothing can show.
std::optional<Shown> ShownPlace(WindowHandle owner, Point screen, uint32_t flags) {
  std::lock_guard lock(ui::State().mutex);
  ui::PlatformWindow* window = ui::WindowFind(owner);
  if (!ui::State().video || window == nullptr || window->sdl == nullptr) return std::nullopt;
  Shown shown;
  shown.sdl = window->sdl;
  shown.sdl_id = window->sdl_id;
  shown.right_aligned = (flags & TPM_RIGHTALIGN) != 0;
  Point client = screen;
  // Windowed, the point is on the desktop and the window's position is taken off. In full screen
  // it is left as it is and scaled below.
  if (!window->full_screen) client = {screen.x - window->x, screen.y - window->y};
  int width = 0, height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  if (window->full_screen && window->width > 0 && window->height > 0) {
    const Viewport v = ViewportFit(width, height, window->width, window->height);
    // Maps the window's logical size onto the fitted picture: with a viewport at x 240 and 1440
    // wide for a window 640 wide, x 320 becomes 240 + 320 * 1440 / 640 = 960.
    client = {v.x + client.x * v.width / window->width, v.y + client.y * v.height / window->height};
  }
  // Keeps the menu's corner inside the window; the inner maximum keeps the range valid for a
  // window of size 0.
  shown.at = ImVec2(float(std::clamp(client.x, 0, std::max(width - 1, 0))),
                    float(std::clamp(client.y, 0, std::max(height - 1, 0))));
  return shown;
}

bool InputOfMenu(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return true;
    default:
      return false;
  }
}

// Draws frames until something is picked, the menu is cancelled, the pump ends, termination is
// requested or the owner is gone. Each of these leads through the same cleanup at the end.
int32_t ShownRun(const PopupMenu& menu, WindowHandle owner, const Shown& shown) {
  ui::WindowImGuiContext();
  bool cancelled = false;
  int32_t picked = 0;
  bool first = true;
  auto take = [&](const SDL_Event& event) {
    // Events that are not mouse or keyboard input are declined here and do not reach ImGui.
    if (!InputOfMenu(event)) return false;
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
      cancelled = true;
    }
    ui::WindowImGuiEventFeed(event);
    return true;
  };
  while (picked == 0 && !cancelled) {
    ui::WindowImGuiFrameBegin(shown.sdl);
    // Opened in the first frame only; opening it each time would undo a click outside that closes
    // it.
    if (first) ImGui::OpenPopup("##popupmenu");
    // The pivot puts the menu's left or right edge at the point, and the position is applied only
    // as the menu appears.
    ImGui::SetNextWindowPos(shown.at, ImGuiCond_Appearing,
                            ImVec2(shown.right_aligned ? 1.0f : 0.0f, 0.0f));
    if (ImGui::BeginPopup("##popupmenu")) {
      picked = ItemsDraw(menu, 0);
      ImGui::EndPopup();
    } else if (!first) {
      // A click outside closed it.
      cancelled = true;
    }
    first = false;
    ui::WindowImGuiFrameEnd(owner);
    if (picked != 0 || cancelled) break;
    if (!ui::ModalPump(kFrameMs, take) || TerminationRequested() || !WindowExists(owner)) break;
  }
  // Keys still held when the loop ends would otherwise look pressed when the next menu opens.
  ImGui::GetIO().ClearInputKeys();
  WindowOverlaySet(owner, nullptr, nullptr);
  // Checked again because messages handled while pumping may have grayed or changed the picked
  // item.
  return picked != 0 && Choosable(menu, picked) ? picked : 0;
}

}  // namespace

// --- PopupMenu ---

void PopupMenu::ItemAppend(int32_t id, std::string_view text, PopupMenu* submenu) {
  // New items start unchecked and enabled. The submenu is kept as a plain pointer and not owned,
  // so it must outlive its use here.
  std::lock_guard lock(mutex_);
  items_.push_back({id, std::string(text), false, false, submenu});
}

template <typename Change>
bool PopupMenu::ItemChange(int32_t id, const Change& change) {
  // Searches this menu's own items first and then its submenus in depth, and changes the first
  // match only. The change runs under the lock, so it must not call back into this menu. The test
  // against this keeps a menu that contains itself from locking its mutex twice.
  std::lock_guard lock(mutex_);
  for (PopupMenuItem& item : items_) {
    if (item.id == id) {
      change(item);
      return true;
    }
  }
  // The parent's lock is held while a submenu is searched: always parent before child.
  for (PopupMenuItem& item : items_) {
    if (item.submenu != nullptr && item.submenu != this && item.submenu->ItemChange(id, change)) {
      return true;
    }
  }
  return false;
}

bool PopupMenu::ItemTextSet(int32_t id, std::string_view text) {
  return ItemChange(id, [&](PopupMenuItem& item) { item.text = std::string(text); });
}

bool PopupMenu::ItemCheck(int32_t id, bool checked) {
  return ItemChange(id, [&](PopupMenuItem& item) { item.checked = checked; });
}

bool PopupMenu::ItemGray(int32_t id, bool grayed) {
  return ItemChange(id, [&](PopupMenuItem& item) { item.grayed = grayed; });
}

bool PopupMenu::ItemSubmenuSet(int32_t id, PopupMenu* submenu) {
  return ItemChange(id, [&](PopupMenuItem& item) { item.submenu = submenu; });
}

std::optional<PopupMenuItem> PopupMenu::ItemGet(int32_t id) const {
  std::optional<PopupMenuItem> found;
  // Shares the search with the setters; the const cast does no harm because this change only
  // copies the item out.
  const_cast<PopupMenu*>(this)->ItemChange(id, [&](PopupMenuItem& item) { found = item; });
  return found;
}

std::optional<std::string> PopupMenu::ItemTextGet(int32_t id) const {
  const std::optional<PopupMenuItem> item = ItemGet(id);
  if (!item) return std::nullopt;
  return item->text;
}

int32_t PopupMenu::ItemCount() const {
  std::lock_guard lock(mutex_);
  return int32_t(items_.size());
}

std::vector<PopupMenuItem> PopupMenu::Items() const {
  // Returns a copy made under the lock, so callers can walk it while others change the menu.
  std::lock_guard lock(mutex_);
  return items_;
}

// --- Tracking ---

bool PopupMenuTrack(PopupMenu* menu, WindowHandle owner, Point screen, uint32_t flags) {
  if (menu == nullptr || !WindowExists(owner)) return false;
  MessageSend(owner, WM_ENTERMENULOOP, 1, 0);
  // Must come before the lines are written, so that they show the checks and grays the owner has
  // just set.
  PopupsInit(*menu, owner, 0);
  const Point client = ScreenToClient(owner, screen);
  StderrLineWrite({"popupmenuat", std::to_string(client.x), std::to_string(client.y),
                   (flags & TPM_RIGHTALIGN) != 0 ? "right" : "left"});
  LinesWrite(*menu, 0);
  std::optional<Shown> shown;
  if (!Scripted()) shown = ShownPlace(owner, screen, flags);
  // Also reached unscripted when the window cannot show a menu; the queue is then empty and
  // nothing is picked.
  const int32_t picked = shown ? ShownRun(*menu, owner, *shown) : QueuePick(*menu);
  StderrLineWrite({"popupmenu", picked != 0 ? std::to_string(picked) : std::string("none")});
  MessageSend(owner, WM_EXITMENULOOP, 1, 0);
  // Mouse messages left over from using the menu must not reach the owner as clicks in its window.
  MouseMessagesRemove(owner);
  if (picked == 0) return false;
  // Posted rather than sent, so the command is handled after this call and after WM_EXITMENULOOP.
  // WM_COMMAND carries the id in its low 16 bits, so 65537 would arrive as 1.
  MessagePost(owner, WM_COMMAND, uintptr_t(uint32_t(picked) & 0xFFFF), 0);
  return true;
}

Point PopupMenuCursorPosition(WindowHandle window) {
  return CursorScreenPositionGet(window);
}

void PopupMenuQueueReset() {
  Queue& queue = QueueGet();
  std::lock_guard lock(queue.mutex);
  // Reads the environment again, so a new script can take effect without restarting the process.
  QueueReadLocked(queue);
}

}  // namespace tarn
