// The game window's popup menu over the sample game: a slot saved from the menu, loaded from it
// again, and the quit question of the close box.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/cp932.h"
#include "platform/popup_menu.h"
#include "platform/ui_test_seam.h"
#include "savedata/save_data.h"
#include "shell/game_window.h"
#include "support/message_box_capture.h"
#include "support/sample_game_kit.h"

namespace tarn {
namespace {

// The text window's second line, where the choice's first item stands.
constexpr int32_t kItemX = 320;
constexpr int32_t kItemY = 430;

void RightClick() {
  const WindowHandle handle = GameWindowGet().handle;
  TestMouseButtonPush(handle, 3, 320, 240, true);
  TestMouseButtonPush(handle, 3, 320, 240, false);
  TestEventFence();
}

TEST(SampleGameMenuTest, SlotOneSavedOnPageOneAndLoadedOverTheChoiceBringsPageOneBack) {
  SampleGame game;
  // Each right click picks from the menu: save slot 1, then load slot 1.
  setenv("TARN_POPUPMENU", "48001,49001", 1);
  PopupMenuQueueReset();
  MessageBoxCapture boxes("ok,ok,ok");  // save, load, quit
  const std::filesystem::path slot1 = game.folder().path() / "savedata.001";
  std::string page, choice, page_again;
  const int code = game.Play([&] {
    // Page one, past the pages before it.
    for (page = game.StandingText(); !page.empty() && page.rfind("Welcome", 0) != 0;
         page = game.StandingText()) {
      SampleGame::Click(kItemX, kItemY);
    }
    game.WaitFor(SampleGame::Waiting);
    RightClick();
    game.WaitFor([&] { return std::filesystem::exists(slot1); });
    SampleGame::Click(kItemX, kItemY);
    choice = game.StandingText();
    game.WaitFor(SampleGame::Waiting);
    RightClick();
    game.WaitFor([&] { return SampleGame::ShownText() == page && SampleGame::Waiting(); });
    page_again = SampleGame::ShownText();
    SampleGame::Close();
  });
  unsetenv("TARN_POPUPMENU");
  PopupMenuQueueReset();

  EXPECT_EQ(code, 0);
  EXPECT_NE(page.find("and a click turns the page."), std::string::npos) << page;
  EXPECT_EQ(choice.rfind("Which way?", 0), 0u) << choice;
  EXPECT_EQ(page_again, page);
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_EQ(boxes.Boxes()[0].text, "セーブします。よろしいですか？");
  EXPECT_EQ(boxes.Boxes()[1].text, "ロードします。よろしいですか？");
  EXPECT_EQ(boxes.Boxes()[2].text, "終了します。よろしいですか？");
  // Titled by the window's caption.
  const std::string bytes = game.folder().Read("savedata.001");
  const std::unique_ptr<SaveFile> saved =
      SaveDataParse(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Cp932ToUtf8(saved->comment1), "tarn サンプルゲーム");
}

}  // namespace
}  // namespace tarn
