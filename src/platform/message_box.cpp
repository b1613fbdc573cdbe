/*
 * Answers a modal box either on the display through SDL or from the word queue in TARN_MESSAGEBOX,
 * then reports the box and its answer on stderr. The button set chosen first drives both ways: it
 * lists the answers that are possible and the safe one used when nothing else decides. A set queue
 * rules out the display, and a box that SDL fails to show falls back to the queue. The queue and
 * the display have separate mutexes, so an open box does not block threads that take queued
 * answers.
 */
#include "platform/message_box.h"

#include <SDL.h>
#include <errno.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/tool_lines.h"

namespace tarn {

namespace {

struct ButtonSet {
  const char* name;  // as written in the stderr line
  std::vector<int> answers;
  // Must be one of `answers`: the Escape key is bound to the button with this value.
  int safe_default;
};

ButtonSet ButtonSetOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::OkCancel:
      return {"okcancel", {IDOK, IDCANCEL}, IDCANCEL};
    case MessageBoxButtons::YesNo:
      return {"yesno", {IDYES, IDNO}, IDNO};
    case MessageBoxButtons::RetryCancel:
      return {"retrycancel", {IDRETRY, IDCANCEL}, IDCANCEL};
    case MessageBoxButtons::AbortRetryIgnore:
      return {"abortretryignore", {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE};
    case MessageBoxButtons::Ok:
      break;
  }
  // Ok ends up here, and so would a value outside the enumeration, so a box has at least one
  // button.
  return {"ok", {IDOK}, IDOK};
}

struct AnswerName {
  int answer;
  const char* word;
  const char* caption;  // on the button
};
constexpr std::array<AnswerName, 7> kAnswerNames = {{
    {IDOK, "ok", "OK"},
    {IDCANCEL, "cancel", "Cancel"},
    {IDABORT, "abort", "Abort"},
    {IDRETRY, "retry", "Retry"},
    {IDIGNORE, "ignore", "Ignore"},
    {IDYES, "yes", "Yes"},
    {IDNO, "no", "No"},
}};

struct IconName {
  MessageBoxIcon icon;
  const char* word;
  uint32_t sdl_flag;  // SDL has no question icon: such a box informs
};
constexpr std::array<IconName, 5> kIconNames = {{
    {MessageBoxIcon::None, "none", 0},
    {MessageBoxIcon::Error, "error", SDL_MESSAGEBOX_ERROR},
    {MessageBoxIcon::Warning, "warning", SDL_MESSAGEBOX_WARNING},
    {MessageBoxIcon::Information, "information", SDL_MESSAGEBOX_INFORMATION},
    {MessageBoxIcon::Question, "question", SDL_MESSAGEBOX_INFORMATION},
}};

// An unlisted icon gets the "none" entry, so callers can use the reference unchecked.
const IconName& IconNameOf(MessageBoxIcon icon) {
  for (const IconName& name : kIconNames) {
    if (name.icon == icon) return name;
  }
  return kIconNames[0];
}

const AnswerName& NameOf(int answer) {
  for (const AnswerName& name : kAnswerNames) {
    if (name.answer == answer) return name;
  }
  return kAnswerNames[0];
}

// The answer queue of TARN_MESSAGEBOX, read once and consumed word by word.
std::mutex queue_mutex;
bool queue_read = false;
bool queue_set = false;  // TARN_MESSAGEBOX is set, even to nothing
std::string queue_text;
// Start of the next word; past the end of queue_text once the queue is used up.
size_t queue_pos = 0;

// Needs queue_mutex held, as it replaces the text and position together.
void QueueReadLocked() {
  const char* value = std::getenv("TARN_MESSAGEBOX");
  // A variable set to nothing still keeps boxes off the display; each then gets its safe default.
  queue_set = value != nullptr;
  queue_text = value ? value : "";
  queue_pos = 0;
  queue_read = true;
}

std::string Trimmed(std::string_view word) {
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
  std::string out(word);
  for (char& c : out) {
    // Only ASCII letters are lowered, enough to match the lower-case words of kAnswerNames.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// The next queued word, or nullopt when the queue is empty.
std::optional<std::string> QueueTakeLocked() {
  if (queue_pos >= queue_text.size()) return std::nullopt;
  size_t end = queue_text.find(',', queue_pos);
  if (end == std::string::npos) end = queue_text.size();
  std::string word = Trimmed(std::string_view(queue_text).substr(queue_pos, end - queue_pos));
  // Steps over the comma. With "yes, NO" the first call gives "yes" and leaves 4, the second gives
  // "no" and leaves 8, past the 7 characters, so the third finds the queue empty.
  queue_pos = end + 1;
  return word;
}

int QueueAnswer(const ButtonSet& set) {
  std::lock_guard lock(queue_mutex);
  if (!queue_read) QueueReadLocked();
  const std::optional<std::string> word = QueueTakeLocked();
  // A word is used up even when this box has no such button: "yes" for an okcancel box gives
  // cancel, and the next box gets the word after it. An empty word, as in "ok,,no", likewise picks
  // the safe default.
  if (word) {
    for (int answer : set.answers) {
      if (*word == NameOf(answer).word) return answer;
    }
  }
  return set.safe_default;
}

bool QueueIsSet() {
  std::lock_guard lock(queue_mutex);
  if (!queue_read) QueueReadLocked();
  return queue_set;
}

bool HasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // These drivers show nothing on a screen, so they overrule a DISPLAY that is set.
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    return false;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// One SDL box at a time: SDL's X11 box is not safe to run from two threads at once.
std::mutex display_mutex;

// The answer from a box on the display, or nullopt when no box could be shown.
std::optional<int> DisplayAnswer(const std::string& caption, const std::string& text,
                                 const ButtonSet& set, MessageBoxIcon icon) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < set.answers.size(); ++i) {
    const int answer = set.answers[i];
    uint32_t flags = 0;
    // Return presses the first button and Escape the safe one: Abort and Ignore in an
    // abortretryignore box, the same single button in an ok box.
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (answer == set.safe_default) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back({flags, answer, NameOf(answer).caption});
  }
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT | IconNameOf(icon).sdl_flag;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = int(buttons.size());
  // Taken after the last push_back, which could have moved the array.
  data.buttons = buttons.data();

  std::lock_guard lock(display_mutex);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return std::nullopt;
  // Closed without a button: the safe answer.
  if (pressed < 0) return set.safe_default;
  return pressed;
}

void StderrLineWrite(const std::string& caption, const std::string& text, const ButtonSet& set,
                     int answer, MessageBoxIcon icon) {
  std::string line = "messagebox\t";
  line += ToolFieldEscaped(caption);
  line += '\t';
  line += ToolFieldEscaped(text);
  line += '\t';
  line += set.name;
  line += '\t';
  line += NameOf(answer).word;
  line += '\t';
  line += IconNameOf(icon).word;
  line += '\n';
  // One write keeps lines of boxes from several threads whole.
  std::string_view rest = line;
  // A short write continues with the rest; an error other than EINTR drops it, and the box still
  // returns its answer.
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(size_t(written));
  }
}

}  // namespace

int MessageBoxShow(std::string_view caption, std::string_view text, MessageBoxButtons buttons,
                   MessageBoxIcon icon) {
  const ButtonSet set = ButtonSetOf(buttons);
  const std::string caption_utf8 = Cp932ToUtf8(caption);
  const std::string text_utf8 = Cp932ToUtf8(text);
  std::optional<int> answer;
  if (!QueueIsSet() && HasDisplay()) answer = DisplayAnswer(caption_utf8, text_utf8, set, icon);
  // Also reached when SDL failed with no queue set: the queue text is then empty and the safe
  // default results.
  if (!answer) answer = QueueAnswer(set);
  StderrLineWrite(caption_utf8, text_utf8, set, *answer, icon);
  return *answer;
}

void MessageBoxQueueReset() {
  std::lock_guard lock(queue_mutex);
  QueueReadLocked();
}

}  // namespace tarn
