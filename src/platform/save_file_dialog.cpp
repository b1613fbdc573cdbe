/*
 * Asks for a file name inside the game folder and fills the caller's record only once a name is
 * accepted. SaveFileDialogRun picks the source of the answer: Shown draws an ImGui window and
 * pumps events until it has a result, while Answered takes one scripted word. Both pass the name
 * through NameCheck, so a scripted name meets the same rules and prompts as a typed one. Names are
 * CP932 in the record and UTF-8 while they are edited, so they are converted on the way in and
 * out.
 */
#include "platform/save_file_dialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "platform/cp932.h"
#include "platform/dialog.h"
#include "platform/game_path.h"
#include "platform/message_box.h"
#include "platform/overlay.h"
#include "platform/tool_lines.h"
#include "platform/ui_internal.h"
#include "platform/window_imgui.h"

namespace tarn {

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr std::string_view kNameWord = "name=";
// 〜は既に存在します。\n上書きしますか？
constexpr std::string_view kOverwriteQuestion =
    "\x82\xcd\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7\x81\x42\n\x8f\xe3\x8f\x91"
    "\x82\xab\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
// 〜は読み取り専用です。
constexpr std::string_view kReadOnlyNotice =
    "\x82\xcd\x93\xc7\x82\xdd\x8e\xe6\x82\xe8\x90\xea\x97\x70\x82\xc5\x82\xb7\x81\x42";

enum class Check { Chosen, Refused };

// Whether the UTF-8 name may be the answer; fills the record when it is.
Check NameCheck(SaveFileDialogRecord& record, const std::string& utf8_name) {
  // The strict conversion fails for a name with no CP932 form; an empty name is refused here too,
  // so a bare "name=" cancels.
  const std::optional<std::string> cp932 = Utf8ToCp932Strict(utf8_name);
  if (!cp932 || cp932->empty()) return Check::Refused;
  const std::optional<std::string> host = GamePathForCreate(*cp932);
  if (!host) return Check::Refused;
  // When stat fails the checks below are skipped, and the name is taken as that of a new file.
  struct stat status {};
  if (::stat(host->c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Check::Refused;
    // Read-only means that no write bit is set for anyone: mode 0444 is refused, 0644 goes on to
    // the overwrite question.
    if (record.no_read_only_return && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      MessageBoxShow(record.title, *cp932 + std::string(kReadOnlyNotice), MessageBoxButtons::Ok);
      return Check::Refused;
    }
    if (record.overwrite_prompt &&
        MessageBoxShow(record.title, *cp932 + std::string(kOverwriteQuestion),
                       MessageBoxButtons::YesNo) != IDYES) {
      return Check::Refused;
    }
  }
  // Written only after every check has passed, so a refused name leaves the record as it was.
  record.file_name = *cp932;
  record.host_path = *host;
  return Check::Chosen;
}

bool Answered(SaveFileDialogRecord& record) {
  const std::optional<std::string> word = DialogQueueWordTake();
  if (!word || word->rfind(kNameWord, 0) != 0) return false;
  return NameCheck(record, word->substr(kNameWord.size())) == Check::Chosen;
}

// The files beside the starting name, for the reader to pick from.
std::vector<std::string> FolderEntries(const std::string& cp932_start) {
  // Either separator ends the folder part, which keeps its separator: "save\a.dat" gives "save\",
  // and a bare name gives an empty folder.
  const size_t separator = cp932_start.find_last_of("\\/");
  const std::string folder =
      separator == std::string::npos ? std::string() : cp932_start.substr(0, separator + 1);
  std::vector<std::string> names;
  for (const std::string& host : GamePathMatch(folder + "*.*")) {
    const size_t slash = host.rfind('/');
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    // The folder prefix is put back so that a picked entry is a complete name for NameCheck, in
    // the same form as the starting name.
    names.push_back(Cp932ToUtf8(folder) + name);
  }
  return names;
}

// The state mutex is held for the lookup only, not while the dialog runs.
SDL_Window* OwnerSdlWindow(WindowHandle owner) {
  std::lock_guard lock(ui::State().mutex);
  ui::PlatformWindow* window = ui::WindowFind(owner);
  if (!ui::State().video || window == nullptr) return nullptr;
  return window->sdl;
}

// nullopt when nothing can be shown.
std::optional<bool> Shown(SaveFileDialogRecord& record) {
  SDL_Window* sdl = OwnerSdlWindow(record.owner);
  if (sdl == nullptr) return std::nullopt;
  ui::WindowImGuiContext();
  std::string name = Cp932ToUtf8(record.file_name);
  const std::vector<std::string> entries = FolderEntries(record.file_name);
  // ImGui takes the part after ### as the window's identity, so the title can vary without making
  // another window.
  const std::string title = Cp932ToUtf8(record.title) + "###savefiledialog";
  std::optional<bool> result;
  bool cancelled = false;
  auto take = [&](const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) cancelled = true;
        // Escape is also fed to ImGui, like any other key.
        [[fallthrough]];
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
      case SDL_KEYUP:
        ui::WindowImGuiEventFeed(event);
        return true;
      case SDL_TEXTINPUT:
        ImGui::GetIO().AddInputCharactersUTF8(event.text.text);
        return true;
      default:
        return false;
    }
  };
  SDL_StartTextInput();
  while (!result) {
    ui::WindowImGuiFrameBegin(sdl);
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(size.x / 2, size.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(size.x * 0.8f, size.y * 0.7f), ImGuiCond_Always);
    bool chosen = false;
    if (ImGui::Begin(title.c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize)) {
      // The negative height leaves room below the list for two rows, the name field and the
      // buttons.
      if (ImGui::BeginListBox("##entries", ImVec2(-1, -ImGui::GetFrameHeightWithSpacing() * 2))) {
        for (size_t i = 0; i < entries.size(); ++i) {
          // The index gives each row an identity of its own, whatever its text.
          const std::string label = entries[i] + "###entry" + std::to_string(i);
          if (ImGui::Selectable(label.c_str(), entries[i] == name)) name = entries[i];
        }
        ImGui::EndListBox();
      }
      ImGui::SetNextItemWidth(-1);
      chosen |= ImGui::InputText("##name", &name, ImGuiInputTextFlags_EnterReturnsTrue);
      chosen |= ImGui::Button("OK###ok");
      ImGui::SameLine();
      cancelled |= ImGui::Button("Cancel###cancel");
    }
    ImGui::End();
    ui::WindowImGuiFrameEnd(record.owner);
    if (cancelled) result = false;
    // Checked after the frame has ended, since NameCheck may open a message box of its own. A
    // refusal leaves result empty, so the dialog stays open with the name still in the field.
    if (chosen && NameCheck(record, name) == Check::Chosen) result = true;
    if (result) break;
    // A failed pump, a termination request or the loss of the owner window ends the dialog as a
    // cancel.
    if (!ui::ModalPump(kFrameMs, take) || TerminationRequested() || !WindowExists(record.owner)) {
      result = false;
    }
  }
  SDL_StopTextInput();
  // The release of a key still held now, such as the Escape that closed the dialog, may never be
  // fed here, so ImGui would go on seeing it as down.
  ImGui::GetIO().ClearInputKeys();
  WindowOverlaySet(record.owner, nullptr, nullptr);
  return result;
}

}  // namespace

bool SaveFileDialogRun(SaveFileDialogRecord& record) {
  std::optional<bool> chosen;
  if (!DialogQueueScripted()) chosen = Shown(record);
  // Reached with no value both when the queue is scripted and when Shown had no window to draw on;
  // Answered always gives one, so the dereferences below hold.
  if (!chosen) chosen = Answered(record);
  StderrLineWrite({"dialog", Cp932ToUtf8(record.title), *chosen ? "1" : "0"});
  return *chosen;
}

}  // namespace tarn
