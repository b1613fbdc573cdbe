// Saving and loading in the sample game: the choice's select-point save and its load, and the
// game's own save screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface.h"
#include "graphics/surface_decode.h"
#include "graphics/surface_scale.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/win_constants.h"
#include "savedata/save_data.h"
#include "shell/game_window.h"
#include "support/message_box_capture.h"
#include "support/sample_game_kit.h"

namespace tarn {
namespace {

constexpr const char* kGameTitle = "tarn サンプルゲーム";
constexpr const char* kChoiceStart = "Which way?";
// The text window's second line, where the choice's first item stands.
constexpr int32_t kItemX = 320;
constexpr int32_t kItemY = 430;

std::vector<uint8_t> FileBytes(const TempGameFolder& folder, const std::string& name) {
  const std::string bytes = folder.Read(name);
  return {bytes.begin(), bytes.end()};
}

// The whole game picture as the layers make it now.
void Compose(Surface& frame) {
  GameWindow& window = GameWindowGet();
  RecursiveLockGuard guard(RenderLockGet());
  SurfaceCreate(frame, window.width, window.height, 32);
  if (window.layer_manager != nullptr) {
    GraphicLayersComposeAll(*window.layer_manager, frame, {0, 0, window.width, window.height});
  }
}

// The text window's panel, where nothing animates in front, but for its second text line: the
// item chosen there is marked as chosen before, and a choice shows it in other colours then.
std::vector<uint32_t> PanelPixels() {
  Surface frame;
  Compose(frame);
  std::vector<uint32_t> pixels;
  for (int32_t y = 380; y < 478; ++y) {
    if (y >= 426 && y < 452) continue;
    for (int32_t x = 24; x < 616; ++x) pixels.push_back(frame.Row(frame.colourPixels, y)[x]);
  }
  SurfaceRelease(frame);
  return pixels;
}

// The mean difference per channel between a stored thumbnail and the screen made as small.
double ThumbnailDifference(const std::vector<uint8_t>& bmp) {
  Surface thumbnail, frame, small;
  if (!SurfaceDecode(thumbnail, bmp)) return 255;
  Compose(frame);
  SurfaceCreate(small, thumbnail.width, thumbnail.height, 32);
  SurfaceStretchBlit(small, 0, 0, small.width, small.height, frame, 0, 0, frame.width,
                     frame.height);
  double sum = 0;
  for (int32_t y = 0; y < small.height; ++y) {
    for (int32_t x = 0; x < small.width; ++x) {
      const uint32_t a = small.Row(small.colourPixels, y)[x];
      const uint32_t b = thumbnail.Row(thumbnail.colourPixels, y)[x];
      for (int shift = 0; shift < 24; shift += 8) {
        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
      }
    }
  }
  const double result = sum / (3.0 * small.width * small.height);
  SurfaceRelease(thumbnail);
  SurfaceRelease(frame);
  SurfaceRelease(small);
  return result;
}

std::string Section(const SaveFile& file, const SaveDataSection& section) {
  return std::string(file.image.begin() + section.offset,
                     file.image.begin() + section.offset + section.size);
}

// What a slot's display layer shows: its thumbnail's size, its whole-line texts in order and
// the text laid out character by character.
struct SlotShown {
  int32_t thumbnail_width = 0;
  int32_t thumbnail_height = 0;
  std::vector<std::string> lines;
  std::string characters;
};

std::optional<SlotShown> SlotShownGet(int32_t layer_number) {
  GameWindow& window = GameWindowGet();
  RecursiveLockGuard guard(RenderLockGet());
  if (window.layer_manager == nullptr) return std::nullopt;
  const GraphicLayer* layer = GraphicLayerFind(*window.layer_manager, layer_number);
  if (layer == nullptr) return std::nullopt;
  SlotShown shown;
  for (int32_t i = 0; i < layer->spriteCount; ++i) {
    const Sprite* sprite = layer->sprites[size_t(i)].get();
    if (sprite == nullptr) continue;
    if (sprite->kind == kSpriteOwnedPicture) {
      shown.thumbnail_width = sprite->width;
      shown.thumbnail_height = sprite->height;
    } else if (sprite->kind == kSpriteRenderedText && !sprite->text.empty()) {
      shown.lines.push_back(Cp932ToUtf8(sprite->text));
    } else if (sprite->kind == kSpriteRenderedText) {
      shown.characters +=
          Cp932ToUtf8(std::string(sprite->character.data(), sprite->character[1] != '\0' ? 2 : 1));
    }
  }
  return shown;
}

bool LayerExists(int32_t number) {
  GameWindow& window = GameWindowGet();
  RecursiveLockGuard guard(RenderLockGet());
  return window.layer_manager != nullptr &&
         GraphicLayerFind(*window.layer_manager, number) != nullptr;
}

TEST(SampleGameSavesTest, TheChoiceSavesSlotZeroAndItsLoadShowsTheChoiceAgain) {
  SampleGame game;
  MessageBoxCapture boxes("ok,ok");  // the load's question, then the quit question
  const std::filesystem::path slot0 = game.folder().path() / "savedata.000";
  std::string choice;
  std::vector<uint32_t> panel;
  std::unique_ptr<SaveFile> saved;
  double thumbnail_difference = -1;
  std::string chosen, choice_again, chosen_again;
  std::vector<uint32_t> panel_again;
  const int code = game.Play([&] {
    // Page by page to the choice, which writes slot 0 before its items come and waits once
    // they stand.
    for (;;) {
      const std::string text = game.StandingText();
      if (text.empty()) return;
      if (text.rfind(kChoiceStart, 0) == 0) break;
      SampleGame::Click(kItemX, kItemY);
    }
    game.WaitFor([&] { return std::filesystem::exists(slot0) && SampleGame::Waiting(); });
    choice = game.StandingText();
    panel = PanelPixels();
    saved = SaveDataParse(FileBytes(game.folder(), "savedata.000"));
    if (saved)
      thumbnail_difference = ThumbnailDifference(std::vector<uint8_t>(
          saved->image.begin() + saved->header.thumbnail.offset,
          saved->image.begin() + saved->header.thumbnail.offset + saved->header.thumbnail.size));
    SampleGame::Click(kItemX, kItemY);
    chosen = game.StandingText();
    // The load command of the game window's menu, for slot 0.
    MessagePost(GameWindowGet().handle, WM_COMMAND, 49000, 0);
    // The restored page first, then the choice's items again.
    game.WaitFor([&] { return SampleGame::ShownText() == choice && SampleGame::Waiting(); });
    choice_again = game.StandingText();
    panel_again = PanelPixels();
    SampleGame::Click(kItemX, kItemY);
    chosen_again = game.StandingText();
    SampleGame::Close();
  });
  EXPECT_EQ(code, 0);

  // The file: header, then comment 1, the window title, the thumbnail, the interpreter state
  // and the history, each directly after the one before.
  ASSERT_NE(saved, nullptr) << "slot 0 missing or refused";
  const SaveDataHeader& header = saved->header;
  EXPECT_EQ(std::string(saved->image.begin(), saved->image.begin() + 8), kSaveMagic);
  EXPECT_EQ(header.header_size, 72u);
  EXPECT_EQ(header.comment1.offset, 72u);
  EXPECT_EQ(header.comment1.size, 1u);
  EXPECT_EQ(header.comment2.offset, 0u);
  EXPECT_EQ(header.window_title.offset, 73u);
  EXPECT_EQ(Cp932ToUtf8(saved->window_title), kGameTitle);
  EXPECT_EQ(header.thumbnail.offset, header.window_title.offset + header.window_title.size);
  EXPECT_EQ(header.thumbnail.size, 14454u);
  EXPECT_EQ(Section(*saved, header.thumbnail).substr(0, 2), "BM");
  EXPECT_EQ(header.state.offset, header.thumbnail.offset + header.thumbnail.size);
  EXPECT_EQ(header.history.offset, header.state.offset + header.state.size);
  EXPECT_EQ(header.select_point.size, 0u);
  EXPECT_EQ(saved->image.size(), size_t(header.history.offset) + header.history.size);
  // The thumbnail is the scene on screen.
  EXPECT_LT(thumbnail_difference, 12.0);
  // The state: the one running script, stopped at its choice, and the scene's layers.
  ASSERT_EQ(saved->state.frames.size(), 1u);
  EXPECT_EQ(saved->state.frames[0].name, "start.tns");
  std::vector<std::string> names;
  for (const GraphicLayerStored& layer : saved->state.layers) {
    names.push_back(std::to_string(layer.number) + ":" + layer.colour_name.value_or(""));
  }
  for (const char* layer : {"0:back.bmp", "10:window.bmp", "5:buttons.tng"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), layer), names.end()) << layer;
  }

  // Loaded back, the choice stands again as it stood, and the game goes on from it.
  EXPECT_EQ(chosen, std::string(kChoiceStart) + "You climb towards the light.");
  EXPECT_EQ(choice_again, choice);
  EXPECT_TRUE(panel_again == panel) << "the text window differs after the load";
  EXPECT_EQ(chosen_again, chosen);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, "ロードします。よろしいですか？");
}

// The save screen's parts, in screen coordinates: the Save/Load button above the text window,
// and the SAVE and LOAD buttons of slot n, MENU and BACK on the screen.
constexpr int32_t kSaveLoadButtonX = 56, kSaveLoadButtonY = 364;
constexpr int32_t kSlotButtonX = 500;
int32_t SaveButtonY(int32_t slot) {
  return 42 + 142 * (slot - 1);
}
int32_t LoadButtonY(int32_t slot) {
  return 82 + 142 * (slot - 1);
}
constexpr int32_t kMenuButtonX = 430, kMenuButtonY = 456, kBackButtonX = 560;
// Its layers: the screen, and the display of slot n in layer 40 + n.
constexpr int32_t kScreenLayer = 40;

TEST(SampleGameSavesTest, TheSaveScreenSavesShowsAndLoadsASlotAndRefusesADamagedOne) {
  SampleGame game;
  game.folder().Write("savedata.002", std::string(100, 'x'));
  // The damaged slot's box, then the quit question.
  setenv("TARN_MESSAGEBOX", "ok,ok", 1);
  MessageBoxQueueReset();
  setenv("TARN_POPUPMENU", "", 1);
  PopupMenuQueueReset();
  const std::filesystem::path slot1 = game.folder().path() / "savedata.001";
  std::string page, page_back, page_again, next_page, lines;
  std::vector<uint8_t> saved, snapshot;
  std::optional<SlotShown> shown;
  bool screen_gone = false;
  int code = -1;
  {
    StderrTap tap;
    const auto screen_waits = [&] {
      return game.WaitFor([&] { return LayerExists(kScreenLayer) && SampleGame::Waiting(); });
    };
    code = game.Play([&] {
      // Page one, past the pages before it.
      for (page = game.StandingText(); !page.empty() && page.rfind("Welcome", 0) != 0;
           page = game.StandingText()) {
        SampleGame::Click(kItemX, kItemY);
      }
      game.WaitFor(SampleGame::Waiting);
      SampleGame::Click(kSaveLoadButtonX, kSaveLoadButtonY);
      if (!screen_waits()) return;
      SampleGame::Click(kSlotButtonX, SaveButtonY(1));
      game.WaitFor([&] {
        const std::optional<SlotShown> slot = SlotShownGet(kScreenLayer + 1);
        return std::filesystem::exists(slot1) && slot && slot->thumbnail_width != 0 &&
               SampleGame::Waiting();
      });
      shown = SlotShownGet(kScreenLayer + 1);
      saved = FileBytes(game.folder(), "savedata.001");
      snapshot = FileBytes(game.folder(), "savedata.---");
      SampleGame::Click(kSlotButtonX, LoadButtonY(2));
      game.WaitFor([&] { return tap.Text().find("Save Data Error") != std::string::npos; });
      screen_waits();
      SampleGame::Click(kMenuButtonX, kMenuButtonY);
      game.WaitFor([&] { return tap.Text().find("popupmenu\t") != std::string::npos; });
      screen_waits();
      // BACK: the page stands as it was; the button opens the screen again.
      SampleGame::Click(kBackButtonX, kMenuButtonY);
      game.WaitFor([&] { return !LayerExists(kScreenLayer); });
      page_back = game.StandingText();
      game.WaitFor(SampleGame::Waiting);
      SampleGame::Click(kSaveLoadButtonX, kSaveLoadButtonY);
      screen_waits();
      SampleGame::Click(kSlotButtonX, LoadButtonY(1));
      screen_gone = game.WaitFor([&] { return !LayerExists(kScreenLayer); });
      page_again = game.StandingText();
      game.WaitFor(SampleGame::Waiting);
      SampleGame::Click(kItemX, kItemY);
      next_page = game.StandingText();
      SampleGame::Close();
    });
    lines = tap.Text();
  }
  unsetenv("TARN_POPUPMENU");
  PopupMenuQueueReset();
  EXPECT_EQ(code, 0);

  // Slot 1 is the state from before the button, with the scene's title as its comment.
  const std::string title = "第一話　夕暮れの丘、ふたつの道の分かれるところ";
  const std::unique_ptr<SaveFile> file = SaveDataParse(saved);
  ASSERT_NE(file, nullptr) << "slot 1 missing or refused";
  EXPECT_EQ(Cp932ToUtf8(file->comment1), title);
  EXPECT_EQ(Cp932ToUtf8(file->window_title), kGameTitle);
  ASSERT_GT(snapshot.size(), 72u);
  ASSERT_EQ(saved.size(), snapshot.size() + Utf8ToCp932(title).size() + 1);
  EXPECT_TRUE(std::equal(snapshot.begin() + 72, snapshot.end(), saved.begin() + 72));
  EXPECT_EQ(file->header.comment1.offset, snapshot.size());
  // Its display: the thumbnail stretched to 160 x 120, the date, the scene, and the title cut
  // with an ellipsis where it leaves its rectangle.
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->thumbnail_width, 160);
  EXPECT_EQ(shown->thumbnail_height, 120);
  ASSERT_EQ(shown->lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(shown->lines[0], std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d)")))
      << shown->lines[0];
  EXPECT_EQ(shown->lines[1], kGameTitle);
  const std::string ellipsis = "…";
  ASSERT_GT(shown->characters.size(), ellipsis.size());
  const std::string kept = shown->characters.substr(0, shown->characters.size() - ellipsis.size());
  EXPECT_EQ(shown->characters.substr(kept.size()), ellipsis);
  EXPECT_EQ(title.rfind(kept, 0), 0u) << shown->characters;
  EXPECT_LT(kept.size(), title.size());

  // The damaged slot: the box, and the screen went on.
  EXPECT_NE(lines.find("messagebox\tSave Data Error\tfilename:savedata.002\\nThe save data is "
                       "damaged and was not loaded."),
            std::string::npos)
      << lines;
  // MENU: the save menu, right-aligned at the top-right corner.
  EXPECT_NE(lines.find("popupmenuat\t640\t0\tright\nmenuitem\t48001\t"), std::string::npos)
      << lines;
  // Back from the screen, the page waits for its click as before.
  EXPECT_EQ(page_back, page);
  // Loaded: the screen went, the page of the save stands again, and a click goes on from it.
  EXPECT_TRUE(screen_gone);
  EXPECT_EQ(page.rfind("Welcome", 0), 0u) << page;
  EXPECT_EQ(page_again, page);
  EXPECT_EQ(next_page.rfind(kChoiceStart, 0), 0u) << next_page;
}

}  // namespace
}  // namespace tarn
