/*
 * Runs a modal dialog from a template and reports to its procedure with Win32-style messages.
 * DialogRun sends WM_INITDIALOG, then either shows an SDL window drawn with ImGui or, when answers
 * are scripted or no window can be made, plays the words of the answer queue. Both ways go through
 * the same Dialog methods, which change the control state first and then call the procedure. The
 * dialog goes on until a result is set, normally by DialogEnd. The answer queue is shared by all
 * dialogs under one mutex, while each dialog has its own lock for messages posted to it.
 */
#include "platform/dialog.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/cp932.h"
#include "platform/tool_lines.h"
#include "platform/ui_internal.h"
#include "platform/win_constants.h"
#include "platform/window_imgui.h"
#include "platform/window_system.h"

namespace tarn {

// The position is clamped to minimum..maximum wherever it is set, so minimum must not exceed
// maximum.
struct DialogTrackbar {
  int32_t minimum = 0, maximum = 100, page = 10, tick_frequency = 1;
  int32_t position = 0;
};

struct DialogPostedMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// State of one running dialog. Only the posted messages are locked; the rest belongs to the thread
// inside DialogRun. An empty result means the dialog is still running.
class Dialog {
 public:
  const DialogTemplate* dialog_template = nullptr;
  DialogProcedure procedure = nullptr;
  intptr_t init_param = 0;
  std::map<int, int> checked;
  std::map<int, DialogTrackbar> trackbars;
  int focused_trackbar = 0;
  std::optional<intptr_t> result;
  std::mutex posted_lock;
  std::deque<DialogPostedMessage> posted;

  void TrackbarMove(int id, int32_t position, uint16_t code) {
    DialogTrackbar& trackbar = trackbars[id];
    // Stored before the call, so the procedure reads the new position if it asks for it. The
    // message carries only 16 bits of the position; DialogTrackbarPositionGet returns it whole.
    trackbar.position = std::clamp(position, trackbar.minimum, trackbar.maximum);
    procedure(*this, WM_HSCROLL, MakeLong(code, uint16_t(trackbar.position)), id);
  }

  // The Page keys move the trackbar with the focus, else the first one.
  void TrackbarPage(bool down) {
    if (trackbars.empty()) return;
    // The first one is that with the lowest id, the order of the map, not of the template.
    if (!trackbars.contains(focused_trackbar)) focused_trackbar = trackbars.begin()->first;
    const DialogTrackbar& trackbar = trackbars[focused_trackbar];
    // May aim past the range, as TrackbarMove clamps: from 95 with a page of 10 and a maximum of
    // 100, Page Down ends at 100.
    TrackbarMove(focused_trackbar, trackbar.position + (down ? trackbar.page : -trackbar.page),
                 down ? TB_PAGEDOWN : TB_PAGEUP);
  }

  // Calls the procedure for the posted messages in order, on the dialog's own thread. Messages it
  // posts meanwhile are delivered in the same pass; once a result is set, the rest stay
  // undelivered.
  void PostedDeliver() {
    for (;;) {
      DialogPostedMessage message;
      {
        std::lock_guard guard(posted_lock);
        if (posted.empty() || result) return;
        message = posted.front();
        posted.pop_front();
      }
      // Called with the lock released, since the procedure may post again and DialogMessagePost
      // takes the same lock.
      procedure(*this, message.message, message.wparam, message.lparam);
    }
  }

  const DialogControl* ControlFind(int id) const {
    for (const DialogControl& control : dialog_template->controls) {
      if (control.id == id) return &control;
    }
    return nullptr;
  }

  // What a click on the control does, the automatic state change first.
  void Click(int id) {
    const DialogControl* control = ControlFind(id);
    // An id the template does not have does nothing, which also covers scripted words.
    if (control == nullptr) return;
    if (control->kind == DialogControlKind::Radio) {
      // Clears the whole group, the clicked button included, before setting the one, so at most
      // one radio button of a group stays checked.
      for (const DialogControl& other : dialog_template->controls) {
        if (other.kind == DialogControlKind::Radio && other.group == control->group) {
          checked[other.id] = BST_UNCHECKED;
        }
      }
      checked[id] = BST_CHECKED;
    } else if (control->kind == DialogControlKind::Check) {
      checked[id] = checked[id] == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (control->kind == DialogControlKind::Group) {
      // A group box is only a frame and sends no command.
      return;
    }
    Command(id);
  }

  void Command(int id) { procedure(*this, WM_COMMAND, uintptr_t(id), 0); }

  void Close() {
    // A return of 0 means the procedure did not handle WM_CLOSE, so it is offered IDCANCEL as a
    // command, much as Win32's default handling does.
    if (procedure(*this, WM_CLOSE, 0, 0) == 0 && !result) Command(IDCANCEL);
    // A procedure that ignores both still has to end: the window is gone.
    if (!result) result = IDCANCEL;
  }
};

namespace {

std::mutex queue_mutex;
// Three states: no value means dialogs are shown, a filled queue answers them, and an empty queue
// still counts as scripted, so that dialogs are closed without a window.
std::optional<std::deque<std::string>> answer_queue;

// nullopt when dialogs are to be shown.
std::optional<std::deque<std::string>>& AnswerQueue() {
  // The caller holds queue_mutex. The variable is read into the queue once; after that the queue
  // counts, until DialogQueueReset drops it.
  if (!answer_queue) {
    const char* words = std::getenv("TARN_DIALOG");
    if (words == nullptr) return answer_queue;
    answer_queue = EnvironmentWordsSplit(words);
  }
  return answer_queue;
}

// Plays words until the dialog has a result, and closes it when they run out, so a result is
// certain on return. Also ends a dialog whose window could not be made; without a script there are
// no words and it closes at once.
void Answered(Dialog& dialog) {
  std::deque<std::string> words;
  {
    std::lock_guard lock(queue_mutex);
    auto& queue = AnswerQueue();
    // The words are taken out so that the mutex is not held while the procedure runs: it may call
    // DialogQueueWordTake, which locks the same mutex.
    if (queue) words.swap(*queue);
  }
  while (!dialog.result && !words.empty()) {
    const std::string word = words.front();
    words.pop_front();
    if (word == "close") {
      dialog.Close();
    } else if (const size_t equals = word.find('='); equals != std::string::npos) {
      // For "5=40", atoi stops at the equals sign and gives 5, and the text after it gives 40:
      // trackbar 5 moves to 40. A word that is a bare number clicks that control.
      dialog.TrackbarMove(std::atoi(word.c_str()), std::atoi(word.c_str() + equals + 1),
                          TB_THUMBPOSITION);
    } else {
      dialog.Click(std::atoi(word.c_str()));
    }
    // Messages posted in answer to one word reach the procedure before the next word is played.
    dialog.PostedDeliver();
  }
  if (!dialog.result) dialog.Close();
  std::lock_guard lock(queue_mutex);
  auto& queue = AnswerQueue();
  // Unused words go back to the front for the next dialog. Of "5=40", "1" and "2", the last
  // remains if control 1 ended this one.
  if (queue) queue->insert(queue->begin(), words.begin(), words.end());
}

constexpr float kFontSize = 14.0f;

void InputFeed(Dialog& dialog, const SDL_Event& event, ImGuiIO& io) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      io.MousePos = ImVec2(float(event.button.x), float(event.button.y));
      if (event.button.button == SDL_BUTTON_LEFT) {
        io.MouseDown[0] = event.type == SDL_MOUSEBUTTONDOWN;
      }
      break;
    case SDL_KEYDOWN:
      // Keys skip ImGui and go straight to the dialog. Return and Escape send their command even
      // when the template has no such button.
      if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) dialog.Command(IDCANCEL);
      if (event.key.keysym.scancode == SDL_SCANCODE_RETURN) dialog.Command(IDOK);
      if (event.key.keysym.scancode == SDL_SCANCODE_PAGEUP) dialog.TrackbarPage(false);
      if (event.key.keysym.scancode == SDL_SCANCODE_PAGEDOWN) dialog.TrackbarPage(true);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) dialog.Close();
      break;
    case SDL_QUIT:
      dialog.Close();
      break;
    default:
      break;
  }
}

void TrackbarDraw(Dialog& dialog, const DialogControl& control, const std::string& label) {
  DialogTrackbar& trackbar = dialog.trackbars[control.id];
  // Taken before the slider is drawn, which moves ImGui's cursor; the ticks are measured from this
  // left edge.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::SetNextItemWidth(float(control.width));
  int position = trackbar.position;
  // The slider edits a local copy. The stored position changes only in TrackbarMove, which clamps
  // it and tells the procedure.
  if (ImGui::SliderInt(label.c_str(), &position, trackbar.minimum, trackbar.maximum, "")) {
    dialog.TrackbarMove(control.id, position, TB_THUMBPOSITION);
  }
  if (ImGui::IsItemActive() || ImGui::IsItemFocused()) dialog.focused_trackbar = control.id;
  const float span = float(trackbar.maximum - trackbar.minimum);
  // A frequency of 0 or less would never reach the maximum, and an empty range would divide by
  // zero.
  if (trackbar.tick_frequency <= 0 || span <= 0) return;
  const float bottom = ImGui::GetItemRectMax().y;
  for (int32_t tick = trackbar.minimum; tick <= trackbar.maximum; tick += trackbar.tick_frequency) {
    // With a range of 0..100 and a width of 200, tick 30 lies 200 * 30 / 100 = 60 pixels from the
    // left edge.
    const float x = origin.x + float(control.width) * float(tick - trackbar.minimum) / span;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, bottom + 1), ImVec2(x, bottom + 4),
                                        ImGui::GetColorU32(ImGuiCol_Text));
  }
}

void ControlsDraw(Dialog& dialog) {
  for (const DialogControl& control : dialog.dialog_template->controls) {
    // ImGui hides what follows "##" but uses it in the widget's identity, so controls with equal
    // texts stay distinct.
    const std::string label = Cp932ToUtf8(control.text) + "##" + std::to_string(control.id);
    const ImVec2 position(float(control.x), float(control.y));
    ImGui::SetCursorPos(position);
    switch (control.kind) {
      case DialogControlKind::Group: {
        // The draw list takes screen coordinates while the template's are relative to the window,
        // hence the added origin. The frame starts half a line down so that its top edge runs at
        // the height of the title.
        const ImVec2 origin = ImGui::GetWindowPos();
        ImGui::GetWindowDrawList()->AddRect(
            ImVec2(origin.x + position.x, origin.y + position.y + kFontSize / 2),
            ImVec2(origin.x + position.x + float(control.width),
                   origin.y + position.y + float(control.height)),
            ImGui::GetColorU32(ImGuiCol_Border));
        ImGui::SetCursorPos(ImVec2(position.x + 8, position.y));
        ImGui::TextUnformatted(Cp932ToUtf8(control.text).c_str());
        break;
      }
      case DialogControlKind::Radio:
        if (ImGui::RadioButton(label.c_str(), dialog.checked[control.id] == BST_CHECKED)) {
          dialog.Click(control.id);
        }
        break;
      case DialogControlKind::Check: {
        bool on = dialog.checked[control.id] == BST_CHECKED;
        if (ImGui::Checkbox(label.c_str(), &on)) {
          // ImGui flipped only the local copy, and Click toggles the stored state. Storing the
          // opposite of the new value first makes the toggle land on it: on is true, unchecked is
          // stored, and Click makes it checked.
          dialog.checked[control.id] = on ? BST_UNCHECKED : BST_CHECKED;
          dialog.Click(control.id);
        }
        break;
      }
      case DialogControlKind::Button:
        if (ImGui::Button(label.c_str(), ImVec2(float(control.width), float(control.height)))) {
          dialog.Click(control.id);
        }
        break;
      case DialogControlKind::Static:
        ImGui::TextUnformatted(Cp932ToUtf8(control.text).c_str());
        break;
      case DialogControlKind::Trackbar:
        TrackbarDraw(dialog, control, label);
        break;
    }
    // The procedure may have ended the dialog during a click; no further control may send it
    // anything.
    if (dialog.result) return;
  }
}

// False when no window could be shown.
bool Shown(Dialog& dialog) {
  // SDL's video must already be running; it is not started here.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const DialogTemplate& dialog_template = *dialog.dialog_template;
  SDL_Window* window = SDL_CreateWindow(
      Cp932ToUtf8(dialog_template.caption).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
      dialog_template.width, dialog_template.height, SDL_WINDOW_OPENGL);
  if (window == nullptr) return false;
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  if (gl == nullptr) {
    SDL_DestroyWindow(window);
    return false;
  }
  ui::GlDriverPin();
  SDL_GL_MakeCurrent(window, gl);
  IMGUI_CHECKVERSION();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Keeps ImGui from writing its settings file.
  io.IniFilename = nullptr;
  ui::ImGuiFontLoad(io);
  ImGui_ImplOpenGL2_Init();
  uint32_t last = SDL_GetTicks();
  // Input waits until one frame has laid the controls out: ImGui finds the control under the
  // mouse from the previous frame.
  bool laid_out = false;
  while (!dialog.result) {
    SDL_Event event;
    // Until the first frame is drawn no event is taken, so early input stays in SDL's queue.
    if (laid_out && ui::SdlEventWait(&event, 16)) {
      // A frame sees at most one button change, so a press and release that arrive together
      // still make a click.
      bool more = true;
      while (more) {
        InputFeed(dialog, event, io);
        const bool button = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
        // Stops after a button event and leaves the rest queued for the next frame; other events
        // are drained together.
        more = !dialog.result && !button && SDL_PollEvent(&event);
      }
    }
    dialog.PostedDeliver();
    // A request to end the program closes the dialog as its close button would, so this loop
    // cannot hold the program up.
    if (!dialog.result && TerminationRequested()) dialog.Close();
    if (dialog.result) break;
    const uint32_t now = SDL_GetTicks();
    // ImGui needs a time step above zero, so two frames within the same millisecond count as 1/60
    // s.
    io.DeltaTime = now > last ? float(now - last) / 1000.0f : 1.0f / 60.0f;
    last = now;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    io.DisplaySize = ImVec2(float(width), float(height));
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    // One undecorated ImGui window covers the whole SDL window, so the template's coordinates are
    // those of the window itself.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin(
        "##dialog", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ControlsDraw(dialog);
    ImGui::End();
    ImGui::Render();
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
    laid_out = true;
  }
  // Undone in reverse: the ImGui backend frees its GL objects while the GL context is still
  // current, then the contexts go, and the window last.
  ImGui_ImplOpenGL2_Shutdown();
  ImGui::DestroyContext(context);
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  return true;
}

bool Scripted() {
  std::lock_guard lock(queue_mutex);
  return AnswerQueue().has_value();
}

}  // namespace

// Blocks until the dialog has a result. The Dialog lives on this stack frame, so other threads
// must stop posting to it before this returns; the template must last as long as the call.
intptr_t DialogRun(const DialogTemplate& dialog_template, DialogProcedure procedure,
                   intptr_t init_param) {
  Dialog dialog;
  dialog.dialog_template = &dialog_template;
  dialog.procedure = procedure;
  dialog.init_param = init_param;
  procedure(dialog, WM_INITDIALOG, 0, init_param);
  // The procedure may end the dialog during WM_INITDIALOG; then no window appears and no scripted
  // word is used.
  if (!dialog.result) {
    if (Scripted() || !Shown(dialog)) Answered(dialog);
  }
  StderrLineWrite({"dialog", Cp932ToUtf8(dialog_template.caption), std::to_string(*dialog.result)});
  // Always set here: Shown returns true only after its loop saw a result, and Answered closes a
  // dialog that has none.
  return *dialog.result;
}

void DialogEnd(Dialog& dialog, intptr_t result) {
  // The first result wins. This only records it; the loops stop when they next test it.
  if (!dialog.result) dialog.result = result;
}

void DialogButtonCheck(Dialog& dialog, int control_id, int state) {
  // Changes this one control and sends no message. Other radio buttons of its group keep their
  // state, unlike after a click.
  dialog.checked[control_id] = state;
}

int DialogButtonChecked(Dialog& dialog, int control_id) {
  auto it = dialog.checked.find(control_id);
  return it == dialog.checked.end() ? BST_UNCHECKED : it->second;
}

void DialogTrackbarSetup(Dialog& dialog, int control_id, int32_t minimum, int32_t maximum,
                         int32_t page, int32_t tick_frequency) {
  DialogTrackbar& trackbar = dialog.trackbars[control_id];
  trackbar.minimum = minimum;
  // A maximum below the minimum is raised to it, since std::clamp needs an ordered range.
  trackbar.maximum = std::max(minimum, maximum);
  trackbar.page = page;
  trackbar.tick_frequency = tick_frequency;
  // The old position is kept where it fits: a new trackbar stands at 0, so a range of 10..50 moves
  // it to 10.
  trackbar.position = std::clamp(trackbar.position, trackbar.minimum, trackbar.maximum);
}

void DialogTrackbarPositionSet(Dialog& dialog, int control_id, int32_t position) {
  DialogTrackbar& trackbar = dialog.trackbars[control_id];
  // Sends no WM_HSCROLL, so a procedure can set a position while handling one without being called
  // again.
  trackbar.position = std::clamp(position, trackbar.minimum, trackbar.maximum);
}

int32_t DialogTrackbarPositionGet(Dialog& dialog, int control_id) {
  auto it = dialog.trackbars.find(control_id);
  return it == dialog.trackbars.end() ? 0 : it->second.position;
}

// May be called from another thread while the dialog runs. The procedure is not called here; the
// dialog's thread delivers the message at its next PostedDeliver.
void DialogMessagePost(Dialog& dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard guard(dialog.posted_lock);
  dialog.posted.push_back({message, wparam, lparam});
}

intptr_t DialogInitParamGet(Dialog& dialog) {
  return dialog.init_param;
}

void DialogQueueReset() {
  std::lock_guard lock(queue_mutex);
  // The next use reads TARN_DIALOG again.
  answer_queue.reset();
}

bool DialogQueueScripted() {
  return Scripted();
}

std::optional<std::string> DialogQueueWordTake() {
  std::lock_guard lock(queue_mutex);
  auto& queue = AnswerQueue();
  // An exhausted script and no script both give nullopt; DialogQueueScripted tells them apart.
  if (!queue || queue->empty()) return std::nullopt;
  std::string word = queue->front();
  queue->pop_front();
  return word;
}

}  // namespace tarn
